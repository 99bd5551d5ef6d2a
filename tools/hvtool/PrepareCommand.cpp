/*
 * Parses the command line into a request, opens the frame, loads calibration masters against that
 * opened image if any were asked for, and runs the stacker's own preparation. The resulting planes
 * go to a FITS file, then a JSON summary goes to standard output. The order matters: the masters
 * need the opened image, and the summary is printed only once the file is written.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "MasterOptions.h"
#include "OutputOverInput.h"

#include "pictures/FitsImage.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/FrameStacker.h"
#include "stacking/processor/FrameOpening.h"
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "prepare FRAME OUT [--dark F] [--bias F] [--flat F] [--dark-flat F] "
                                   "[--exposure S] [--bilinear]";

struct PrepareRequest {
    std::string Frame;
    std::filesystem::path Out;
    MasterOptions Masters{};
    bool Bilinear = false;
};

PrepareRequest ParsePrepare(Arguments args) {
    if (args.size() < 2) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", Usage));
    }
    PrepareRequest request{.Frame = args[0], .Out = args[1]};
    // Runs before the options are parsed, so a clash with the frame is reported ahead of any bad
    // option.
    RefuseReplacingInputs("prepared frame", request.Out, args.first(1));
    for (std::size_t at = 2; at < args.size(); ++at) {
        const std::string& option = args[at];
        // The one option without a value, so it is handled before the check for a following word.
        if (option == "--bilinear") {
            request.Bilinear = true;
            continue;
        }
        if (at + 1 >= args.size()) {
            throw std::invalid_argument(fmt::format("hvtool prepare: {} needs a value", option));
        }
        // The option and its value are offered together; a false return means the masters do not
        // know it either.
        if (!request.Masters.Take("prepare", option, args[++at])) {
            throw std::invalid_argument(fmt::format("hvtool prepare: unknown option '{}'", option));
        }
    }
    return request;
}

} // namespace

// Prepares one frame as the stacker does (read, calibrated, lone defects cleaned, debayered) and writes its planes.
int RunPrepare(Arguments args) {
    const PrepareRequest request = ParsePrepare(args);
    processor::Opening opening = processor::Open(request.Frame, false);
    std::optional<CalibrationMasters> masters;
    // Left empty when no master was named, which hands Prepare a null pointer below.
    if (request.Masters.Any()) {
        masters = request.Masters.Load(*opening.Image);
    }
    std::optional<BayerLayout> layout;
    std::vector<std::string> notes;
    const processor::Loaded loaded = processor::Prepare(opening.Image, opening.Mosaic, masters ? &*masters : nullptr,
                                                        layout, &notes, request.Bilinear);
    // These spans only view the samples, so `loaded` must stay alive until the file is written.
    const std::vector<std::span<const float>> planes(loaded.Planes->begin(), loaded.Planes->end());
    WriteFitsFile(request.Out, planes, loaded.Width, loaded.Height);

    Json result;
    result["Out"] = request.Out.string();
    result["Layout"] = layout ? Json{{"RedRow", layout->RedRow},
                                     {"RedCol", layout->RedCol},
                                     {"BlueRow", layout->BlueRow},
                                     {"BlueCol", layout->BlueCol}}
                              : Json(nullptr);
    result["LayoutNote"] = notes.empty() ? Json(nullptr) : Json(notes.front());
    result["Planes"] = loaded.Planes->size();
    result["Width"] = loaded.Width;
    result["Height"] = loaded.Height;
    result["Replaced"] = loaded.Replaced;
    result["MasterNotes"] = masters ? Json(masters->Notes) : Json::array();
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
