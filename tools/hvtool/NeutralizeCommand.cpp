#include "Commands.h"
#include "LayerFiles.h"
#include "NumberArguments.h"
#include "OutputOverInput.h"

#include "edit/BackgroundPick.h"
#include "edit/EditPipeline.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool neutralize IN OUT --at X Y";
// The editor builds its layers for previews this many pixels across.
constexpr int PreviewSize = 1600;

} // namespace

// Neutralises a colour picture's sky from the patch around a clicked pixel, judged against the picture's sky fit.
int RunNeutralize(Arguments args) {
    std::vector<std::string> files;
    std::optional<std::pair<int, int>> at;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--at" && i + 2 < args.size()) {
            at = std::pair{WholeArgument(args[i + 1], Usage), WholeArgument(args[i + 2], Usage)};
            i += 2;
        } else if (!args[i].starts_with("--")) {
            files.push_back(args[i]);
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (files.size() != 2 || !at) {
        throw std::invalid_argument(std::string(Usage));
    }
    RefuseReplacingInputs("result", files[1], std::span(files).first(1));
    LayerPlanes planes = ReadLayerPlanes(files[0]);
    const EditLayer layer(std::move(planes.Planes), planes.Width, planes.Height, PreviewSize, false);
    // The sky fit neutralises a colour layer's sky in place, so it is made on a copy: the written picture differs
    // from the input by the picked shifts alone.
    EditPipeline pipeline(std::make_shared<EditLayer>(layer));
    const Stretch::Curve fit = pipeline.FitOf(LayerKind::Sky);
    const double skyMedian = fit.Median * fit.Maximum;
    const double skyNoise = fit.Noise * fit.Maximum;
    const std::optional<BackgroundPickResult> result =
        BackgroundPick::Neutralize(layer, at->first, at->second, PreviewSize, skyMedian, skyNoise);
    if (!result) {
        throw std::runtime_error(fmt::format("Nothing was picked at ({}, {}): the picture is mono or the patch holds "
                                             "too few pixels with data.",
                                             at->first, at->second));
    }
    const EditLayer& neutral = *result->Layer;
    WriteLayerPlanes(files[1], neutral.Planes(), neutral.Width(), neutral.Height());
    const Json output{{"PatchSize", result->PatchSize},
                      {"Red", result->Red},
                      {"Green", result->Green},
                      {"Blue", result->Blue},
                      {"ShiftRed", result->ShiftRed},
                      {"ShiftBlue", result->ShiftBlue},
                      {"LooksLikeSky", result->LooksLikeSky},
                      {"SkyMedian", skyMedian},
                      {"SkyNoise", skyNoise}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
