/*
 * Replays one stamp stroke on a picture read from a file and writes the result, and on request a
 * second file with the stroke undone again. The arguments and the path are checked before the
 * picture is read. The stroke is built on the layer and changes its planes, so the results are
 * taken from the layer once the stroke is finished. The JSON printed at the end gives the changed
 * rectangle and the number of points.
 */
#include "Commands.h"
#include "LayerFiles.h"
#include "NumberArguments.h"
#include "OutputOverInput.h"

#include "edit/StampStroke.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool stamp IN OUT --offset DX DY --radius R [--hardness H] [--opacity O] "
                                   "[--heal] --path \"x,y;x,y;...\" [--undo OUT2]";
// The editor builds its layers for previews this many pixels across.
constexpr int PreviewSize = 1600;

// "x,y;x,y;..." as points (top-down pixels).
std::vector<std::pair<double, double>> Path(const std::string& text) {
    std::vector<std::pair<double, double>> points;
    std::size_t start = 0;
    // The bound includes text.size(), so empty text or a trailing ";" gives one more, empty point,
    // which is refused below for its missing comma. With "1,2;3,4" the first point ends at 3 and
    // the second starts at 4; no further ";" is found, end becomes 7, and start = 8 ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string point = text.substr(start, end - start);
        const std::size_t comma = point.find(',');
        if (comma == std::string::npos) {
            throw std::invalid_argument(fmt::format("The path point \"{}\" is not \"x,y\".", point));
        }
        // The split is at the first comma, so everything after it has to read as one number.
        points.emplace_back(RealArgument(point.substr(0, comma), Usage), RealArgument(point.substr(comma + 1), Usage));
        start = end + 1;
    }
    return points;
}

} // namespace

// Paints one clone or heal stroke into a picture, as the editor's stamp tool does.
int RunStamp(Arguments args) {
    std::vector<std::string> files;
    std::optional<std::pair<int, int>> offset;
    std::optional<std::string> path;
    std::optional<std::string> undo;
    StampOptions options;
    bool radiusGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool value = i + 1 < args.size();
        // Needs two values. An option short of its values fails its own test, falls through to the
        // last branch and ends in the usage error.
        if (word == "--offset" && i + 2 < args.size()) {
            offset = std::pair{WholeArgument(args[i + 1], Usage), WholeArgument(args[i + 2], Usage)};
            i += 2;
        } else if (word == "--radius" && value) {
            options.Radius = RealArgument(args[++i], Usage);
            radiusGiven = true;
        } else if (word == "--hardness" && value) {
            options.Hardness = RealArgument(args[++i], Usage);
        } else if (word == "--opacity" && value) {
            options.Opacity = RealArgument(args[++i], Usage);
        } else if (word == "--heal") {
            options.Heal = true;
        } else if (word == "--path" && value) {
            path = args[++i];
        } else if (word == "--undo" && value) {
            undo = args[++i];
        } else if (!word.starts_with("--")) {
            files.push_back(word);
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    // The radius needs its own flag, as the number in the options cannot show whether it was
    // given. Hardness, opacity and heal may be left out and then keep the defaults of
    // StampOptions.
    if (files.size() != 2 || !offset || !path || !radiusGiven) {
        throw std::invalid_argument(std::string(Usage));
    }
    RefuseReplacingInputs("result", files[1], std::span(files).first(1));
    const std::vector<std::pair<double, double>> points = Path(*path);

    LayerPlanes planes = ReadLayerPlanes(files[0]);
    // Moves the pixels into the layer; from here on planes is good only for its width and height.
    EditLayer layer(std::move(planes.Planes), planes.Width, planes.Height, PreviewSize, false);
    StampStroke stroke(layer, options, offset->first, offset->second);
    // Refreshes after each point rather than once at the end, so the stroke is worked in step by
    // step.
    for (const auto& [x, y] : points) {
        stroke.MoveTo(x, y);
        stroke.Refresh();
    }
    // Has to come before the planes are written. Without a patch the report prints null and the
    // undo file gets the planes unchanged.
    const std::optional<StampPatch> patch = stroke.Finish();
    WriteLayerPlanes(files[1], layer.Planes(), layer.Width(), layer.Height());
    if (undo) {
        // A copy, so that putting the earlier pixels back leaves the layer as painted.
        EditLayer::PlaneList undone = layer.Planes();
        if (patch) {
            patch->Apply(undone, layer.Width(), *patch->Before);
        }
        WriteLayerPlanes(*undo, undone, layer.Width(), layer.Height());
    }
    const Json patchJson =
        patch ? Json{{"X", patch->X}, {"Y", patch->Y}, {"Width", patch->Width}, {"Height", patch->Height}}
              : Json(nullptr);
    fmt::print("{}\n", Json{{"Patch", patchJson}, {"Points", static_cast<int>(points.size())}}.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
