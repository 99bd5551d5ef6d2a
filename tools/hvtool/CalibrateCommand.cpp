/*
 * Calibrates one light frame with the given master frames, writes the result to a new FITS file
 * and prints a JSON summary. RunCalibrate reads the light first, because MasterOptions::Load needs
 * it to prepare the masters. The pixels are then corrected in place and written, and the summary
 * describes the masters, not the light.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "MasterOptions.h"

#include "pictures/FitsReader.h"
#include "stacking/CalibrationMasters.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage =
    "calibrate LIGHT OUT [--dark F] [--bias F] [--flat F] [--dark-flat F] [--exposure SECONDS]";

// Options start at index 2, after LIGHT and OUT, and come as name and value pairs. With five
// arguments the loop reaches index 4, finds no value at 5 and throws.
MasterOptions ParseCalibrate(Arguments args) {
    MasterOptions request;
    for (std::size_t at = 2; at < args.size(); at += 2) {
        if (at + 1 >= args.size()) {
            throw std::invalid_argument(fmt::format("hvtool calibrate: {} needs a value", args[at]));
        }
        if (!request.Take("calibrate", args[at], args[at + 1])) {
            throw std::invalid_argument(fmt::format("hvtool calibrate: unknown option '{}'", args[at]));
        }
    }
    return request;
}

} // namespace

int RunCalibrate(Arguments args) {
    if (args.size() < 2) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", Usage));
    }
    const MasterOptions request = ParseCalibrate(args);
    FitsImage light = FitsReader::Read(args[0]);
    const CalibrationMasters masters = request.Load(light);

    // A mosaic is calibrated and written as the mosaic, so that it stays one.
    const bool mosaic = !light.Raw.empty() && light.RawWidth > 0;
    FloatBuffer& pixels = mosaic ? light.Raw : light.Data;
    const int width = mosaic ? light.RawWidth : light.Width;
    // The height follows from the sample count: 24,000,000 samples at a RawWidth of 6000 give 4000
    // rows. The mosaic test guarantees a width above zero, so the division is defined.
    const int height = mosaic ? static_cast<int>(light.Raw.size() / static_cast<std::size_t>(width)) : light.Height;
    if (!light.Planes.empty()) {
        throw std::invalid_argument(
            fmt::format("{} is a colour picture; only mono frames and mosaics are calibrated.", args[0]));
    }
    masters.Apply(pixels, width, height);
    FitsWriter::Cards cards;
    // The colour-filter cards are copied for a mosaic alone, since they describe its pixel
    // pattern; the two exposure cards are copied for mono frames as well.
    for (const char* keyword : {"BAYERPAT", "ROWORDER", "XBAYROFF", "YBAYROFF", "EXPTIME", "EXPOSURE"}) {
        if (const auto value = light.Get({keyword});
            value && (mosaic || std::string_view(keyword).starts_with("EXP"))) {
            cards.emplace_back(keyword, *value);
        }
    }
    const std::vector<std::span<const float>> planes{pixels};
    WriteFitsFile(args[1], planes, width, height, &cards);

    Json result;
    result["Output"] = args[1];
    result["Notes"] = masters.Notes;
    result["HasDark"] = masters.HasDark;
    result["HasBias"] = masters.HasBias;
    result["HasDarkFlat"] = masters.HasDarkFlat;
    result["BiasUsed"] = masters.BiasUsed;
    result["DarkFlatUsed"] = masters.DarkFlatUsed;
    result["DefectCount"] =
        masters.Defects ? std::count(masters.Defects->begin(), masters.Defects->end(), std::uint8_t{1}) : 0;
    result["Width"] = masters.Width;
    result["Height"] = masters.Height;
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
