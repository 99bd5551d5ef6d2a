/*
 * Runs the editor's pipeline on a picture without a window and prints the stretch fits it arrives
 * at. The options are parsed first; then one pipeline is built from the sky layer and given the
 * fit resolution, the looks and the stars layer before any fit is asked for. That pipeline keeps
 * its state for the whole command, so a second sky layer is fitted as a successor of the first.
 */
#include "Commands.h"
#include "LayerFiles.h"
#include "edit/LookJson.h"

#include "edit/EditPipeline.h"

#include <fmt/format.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool fit PICTURE [--stars STARS] [--look FILE] [--stars-look FILE] "
                                   "[--full] [--after LAYER2]";
// The editor builds its layers for previews this many pixels across.
constexpr int PreviewSize = 1600;

std::shared_ptr<EditLayer> ReadLayer(const std::string& path, bool isStars) {
    LayerPlanes planes = ReadLayerPlanes(path);
    // The planes are moved into the layer, not copied; width and height are plain numbers and stay
    // readable after the move.
    return std::make_shared<EditLayer>(std::move(planes.Planes), planes.Width, planes.Height, PreviewSize, isStars);
}

Json CurveJson(const Stretch::Curve& curve) {
    return Json{{"Maximum", curve.Maximum}, {"Black", curve.Black}, {"White", curve.White}, {"Midtone", curve.Midtone},
                {"Median", curve.Median},   {"Noise", curve.Noise}, {"Beta", curve.Beta},   {"Toe", curve.Toe}};
}

std::string_view CaseName(EditPipeline::BaselineCase value) {
    // The switch has no default, so a compiler can warn when a new case is added without a name. A
    // value outside the list falls through to the text at the end.
    switch (value) {
    case EditPipeline::BaselineCase::None:
        return "None";
    case EditPipeline::BaselineCase::LayerBaseline:
        return "LayerBaseline";
    case EditPipeline::BaselineCase::Reused:
        return "Reused";
    case EditPipeline::BaselineCase::NoiseLifted:
        return "NoiseLifted";
    case EditPipeline::BaselineCase::NewReference:
        return "NewReference";
    }
    return "Unknown";
}

// The sky fit with what it corrected and chose.
Json SkyFitJson(EditPipeline& pipeline) {
    // The fit is requested before the notes and the baseline are read, and the stars fit below
    // keeps the same order. Keep it when adding fields.
    Json json = CurveJson(pipeline.FitOf(LayerKind::Sky));
    const EditPipeline::FitNotes notes = pipeline.Notes();
    // Without a shift both fields are printed as null, which differs from a shift of zero.
    json["Red"] = notes.SkyShift ? Json((*notes.SkyShift)[0]) : Json(nullptr);
    json["Blue"] = notes.SkyShift ? Json((*notes.SkyShift)[1]) : Json(nullptr);
    json["BaselineCase"] = CaseName(notes.Baseline);
    json["NoiseFactor"] = pipeline.SkyBaseline().NoiseFactor;
    return json;
}

} // namespace

// The stretch fits of a picture (and its stars layer) as the editor makes them.
int RunFit(Arguments args) {
    std::optional<std::string> picture;
    std::optional<std::string> stars;
    std::optional<std::string> lookFile;
    std::optional<std::string> starsLookFile;
    std::optional<std::string> after;
    bool full = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The length test lets an option that stands last without its value fall through to the
        // usage error. A repeated option replaces the earlier value, whereas a second picture is
        // refused.
        if (args[i] == "--stars" && i + 1 < args.size()) {
            stars = args[++i];
        } else if (args[i] == "--look" && i + 1 < args.size()) {
            lookFile = args[++i];
        } else if (args[i] == "--stars-look" && i + 1 < args.size()) {
            starsLookFile = args[++i];
        } else if (args[i] == "--after" && i + 1 < args.size()) {
            after = args[++i];
        } else if (args[i] == "--full") {
            full = true;
        } else if (!args[i].starts_with("--") && !picture) {
            picture = args[i];
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (!picture) {
        throw std::invalid_argument(std::string(Usage));
    }
    EditPipeline pipeline(ReadLayer(*picture, false));
    pipeline.SetFitFullResolution(full);
    if (lookFile) {
        pipeline.SetLook(ReadLookFile(*lookFile, LayerKind::Sky));
    }
    if (starsLookFile) {
        pipeline.SetStarsLook(ReadLookFile(*starsLookFile, LayerKind::Stars));
    }
    if (stars) {
        pipeline.SetStars(ReadLayer(*stars, true));
    }
    // The first sky fit is turned into JSON here, before the layer can be replaced below, so its
    // numbers stay those of the first picture.
    Json output{{"Picture", *picture}, {"Sky", SkyFitJson(pipeline)}};
    if (stars) {
        Json starFit = CurveJson(pipeline.FitOf(LayerKind::Stars));
        starFit["Pedestals"] = pipeline.Notes().Pedestals;
        output["Stars"] = starFit;
    }
    if (after) {
        // Only the sky layer is exchanged: the current stars are handed back in, and the looks and
        // resolution are not set again. A fresh pipeline would have no earlier baseline, so the
        // printed case could not show how the second fit relates to the first.
        pipeline.Set(ReadLayer(*after, false), pipeline.Stars());
        output["After"] = SkyFitJson(pipeline);
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
