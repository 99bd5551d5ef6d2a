/*
 * Runs one geometric edit on a picture file and reports it as JSON. RunLayer first reads all the
 * words, with Number, Whole and TurnNamed throwing on text they cannot read, and only then checks
 * that there are two files and one operation. The planes read from the first file become an
 * EditLayer, the chosen operation makes a second layer from it, and that one is written to the
 * second file. The report is printed last, so an exception on the way prints none.
 */
#include "Commands.h"
#include "LayerFiles.h"
#include "OutputOverInput.h"

#include "common/InvariantNumber.h"
#include "edit/EditLayer.h"

#include <array>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool layer IN OUT (--turn left|right|180|mirror|flip | --rotate DEG | "
                                   "--crop X Y W H [--angle DEG] | --autocrop) [--stars]";
// The editor builds its layers for previews this many pixels across.
constexpr int PreviewSize = 1600;

double Number(const std::string& text) {
    const std::optional<double> value = ParseInvariantDouble(text);
    if (!value) {
        throw std::invalid_argument(fmt::format("hvtool layer: '{}' is not a number", text));
    }
    return *value;
}

// Used for the four --crop values, which are kept as integers, while angles go through Number and
// may be fractions.
int Whole(const std::string& text) {
    const std::optional<int> value = ParseInvariantInt(text);
    if (!value) {
        throw std::invalid_argument(fmt::format("hvtool layer: '{}' is not a whole number", text));
    }
    return *value;
}

PictureTurn TurnNamed(const std::string& name) {
    if (name == "left") {
        return PictureTurn::RotateLeft90;
    }
    if (name == "right") {
        return PictureTurn::RotateRight90;
    }
    if (name == "180") {
        return PictureTurn::Rotate180;
    }
    if (name == "mirror") {
        return PictureTurn::Mirror;
    }
    if (name == "flip") {
        return PictureTurn::Flip;
    }
    throw std::invalid_argument(
        fmt::format("hvtool layer: --turn is left, right, 180, mirror or flip, not '{}'", name));
}

} // namespace

// Builds an editor layer from a picture, turns, rotates, crops or auto-crops it and writes the result.
int RunLayer(Arguments args) {
    std::vector<std::string> files;
    std::optional<PictureTurn> turn;
    std::optional<double> rotate;
    std::optional<std::array<int, 4>> crop;
    double angle = 0;
    bool stars = false;
    // Counts the operation options as they come, repeats included, so --turn left --turn right
    // makes 2 and is refused below, just as --turn with --autocrop is.
    int operations = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--turn" && i + 1 < args.size()) {
            turn = TurnNamed(args[++i]);
            ++operations;
        } else if (args[i] == "--rotate" && i + 1 < args.size()) {
            rotate = Number(args[++i]);
            ++operations;
        } else if (args[i] == "--crop" && i + 4 < args.size()) {
            // The four values sit at i + 1 to i + 4, and i then moves past them all; with fewer
            // words left the option falls through to the usage error.
            crop = std::array<int, 4>{Whole(args[i + 1]), Whole(args[i + 2]), Whole(args[i + 3]), Whole(args[i + 4])};
            i += 4;
            ++operations;
        } else if (args[i] == "--angle" && i + 1 < args.size()) {
            angle = Number(args[++i]);
        } else if (args[i] == "--autocrop") {
            // Nothing is stored for --autocrop: it is the case left over once turn, rotate and
            // crop are all found empty.
            ++operations;
        } else if (args[i] == "--stars") {
            stars = true;
        } else if (!args[i].starts_with("--")) {
            files.push_back(args[i]);
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (files.size() != 2 || operations != 1) {
        throw std::invalid_argument(std::string(Usage));
    }
    RefuseReplacingInputs("result", files[1], std::span(files).first(1));
    LayerPlanes input = ReadLayerPlanes(files[0]);
    const EditLayer layer(std::move(input.Planes), input.Width, input.Height, PreviewSize, stars);
    Json output{{"Input", files[0]}, {"Output", files[1]}, {"Width", layer.Width()}, {"Height", layer.Height()}};
    std::optional<EditLayer> result;
    if (turn) {
        result.emplace(layer.Oriented(*turn, PreviewSize));
    } else if (rotate) {
        result.emplace(layer.Rotated(*rotate, PreviewSize));
    } else if (crop) {
        const auto [x, y, width, height] = *crop;
        // Crop takes the centre of the rectangle, not its corner. Dividing by 2.0 keeps the half
        // pixel of an odd size: X 10 and W 5 give 12.5, where integer division would give 12.
        result.emplace(layer.Crop(x + width / 2.0, y + height / 2.0, width, height, angle, PreviewSize));
    } else {
        const AutoCropBounds bounds = layer.FindAutoCropBounds();
        output["Bounds"] = Json{{"X", bounds.X}, {"Y", bounds.Y}, {"Width", bounds.Width}, {"Height", bounds.Height}};
        const EditLayer::Transformed cropped = EditLayer::CropPlanes(layer.Planes(), layer.Width(), layer.Height(),
                                                                     bounds.X, bounds.Y, bounds.Width, bounds.Height);
        // CropPlanes hands back bare planes, so the layer is built anew here and needs the stars
        // flag again.
        result.emplace(EditLayer::PlaneList(cropped.Planes), cropped.Width, cropped.Height, PreviewSize, stars);
    }
    WriteLayerPlanes(files[1], result->Planes(), result->Width(), result->Height());
    output["NewWidth"] = result->Width();
    output["NewHeight"] = result->Height();
    output["Planes"] = result->PlaneCount();
    output["Peak"] = result->Peak();
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
