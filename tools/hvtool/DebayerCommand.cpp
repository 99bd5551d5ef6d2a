/*
 * Turns a Bayer mosaic frame into a colour FITS file and prints a JSON summary of the result.
 * Arguments are checked first, then the picture is read, and the layout declared in its header is
 * validated against the samples. The validated layout, not the declared one, drives the
 * interpolation and the printed plane offsets, so the file and the summary describe the same
 * choice. The summary is printed only after the output has been written.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "OutputOverInput.h"

#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "pictures/FitsReader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "debayer IN OUT [--bilinear]";

} // namespace

int RunDebayer(Arguments args) {
    if (args.size() < 2) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", Usage));
    }
    bool bilinear = false;
    for (std::size_t at = 2; at < args.size(); ++at) {
        // From the third argument on, only the one option is accepted, so a stray third path is
        // refused as well.
        if (args[at] != "--bilinear") {
            throw std::invalid_argument(fmt::format("hvtool debayer: unknown option '{}'", args[at]));
        }
        bilinear = true;
    }
    // Checked before the read, so a refused output path costs no work and leaves the input
    // untouched.
    RefuseReplacingInputs("colour picture", args[1], args.first(1));
    const FitsImage picture = FitsReader::Read(args[0]);
    const auto declared = BayerLayout::From(picture.Header);
    if (!declared || picture.Raw.empty()) {
        throw std::invalid_argument(
            fmt::format("{} is not a colour mosaic: its header names no Bayer pattern.", args[0]));
    }
    const int width = picture.RawWidth;
    // The height follows from the sample count: 35 samples at a raw width of 7 give 5 rows.
    const int height = static_cast<int>(picture.Raw.size() / static_cast<std::size_t>(width));
    const BayerLayout::Validation checked = declared->Validate(picture.Raw, width, height);
    const auto planes = bilinear ? Debayer::Bilinear(picture.Raw, width, height, checked.Layout)
                                 : Debayer::SuperPixel(picture.Raw, width, height, checked.Layout);
    // Both sizes must match what the chosen method returns. Bilinear keeps full size cut down to
    // whole 2x2 cells, super pixel gives one pixel per cell: a 7x5 mosaic becomes 6x4 or 3x2.
    const int outWidth = bilinear ? width / 2 * 2 : width / 2;
    const int outHeight = bilinear ? height / 2 * 2 : height / 2;
    // These spans only point into the planes, which must stay alive and unchanged until the file
    // is written.
    const std::vector<std::span<const float>> views(planes.begin(), planes.end());
    WriteFitsFile(args[1], views, outWidth, outHeight);

    Json layout;
    layout["RedRow"] = checked.Layout.RedRow;
    layout["RedCol"] = checked.Layout.RedCol;
    layout["BlueRow"] = checked.Layout.BlueRow;
    layout["BlueCol"] = checked.Layout.BlueCol;
    Json offsets = Json::array();
    // The offsets depend on the method, so the same flag is passed here as chose the interpolation
    // above.
    for (const Debayer::Offset& offset : Debayer::PlaneOffsets(checked.Layout, bilinear)) {
        offsets.push_back(Json{{"Dx", offset.Dx}, {"Dy", offset.Dy}});
    }
    Json result;
    result["Output"] = args[1];
    result["Width"] = outWidth;
    result["Height"] = outHeight;
    result["Layout"] = std::move(layout);
    result["Note"] = checked.Note;
    result["PlaneOffsets"] = std::move(offsets);
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
