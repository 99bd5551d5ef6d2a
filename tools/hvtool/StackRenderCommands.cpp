/*
 * Three commands that read one FITS stack and print a JSON report; two of them also write the
 * stack as a PNG picture, the third measures its stars. The render commands share one argument
 * parser, which settles the whole command line before the stack is read. The preview takes planes,
 * gains and skies out of the stack and passes them to its renderer, while the export hands over
 * the whole stack and gathers gains and skies only for the report. Bad arguments leave as
 * exceptions, and the report is printed last, so it appears only after the picture has been
 * written.
 */
#include "Commands.h"
#include "OutputOverInput.h"
#include "PngFile.h"

#include "common/InvariantNumber.h"
#include "display/ColourRender.h"
#include "display/StackExport.h"
#include "display/StackPreview.h"
#include "display/StarSnrOfPlanes.h"
#include "display/StretchLevel.h"
#include "export/PictureFile.h"
#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsReader.h"
#include "stackrecords/StackOptions.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// Used by both render commands when --side is not given.
constexpr int DefaultSide = 2400;
constexpr std::string_view StackPreviewUsage = "usage: hvtool stack-preview STACK OUT.png [--side N] [--level 0|1|2]";
constexpr std::string_view StackExportUsage = "usage: hvtool stack-export STACK OUT.png [--side N] [--level 0|1|2]";
constexpr std::string_view StarColourUsage = "usage: hvtool star-colour STACK";

// The stacker's star detection: 256-pixel tiles, 5 sigma, regions of 5 to 5000 pixels.
constexpr int StarTileSize = 256;

// JSON has no NaN or infinity: such values print as null.
Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// Keeps one entry per value, so a value that is not finite becomes null in its place and later
// planes keep their index: 1.2, NaN, 0.9 prints as [1.2, null, 0.9].
Json Numbers(const std::vector<double>& values) {
    Json list = Json::array();
    for (const double value : values) {
        list.push_back(Number(value));
    }
    return list;
}

// After parsing, Side is at least 1 and Level is a valid index for StretchLevel::At, so the
// commands use both without checking again.
struct RenderArguments {
    std::filesystem::path Input;
    std::filesystem::path Output;
    int Side = DefaultSide;
    int Level = 0;
};

// Takes files and options in any order; of a repeated option the last value counts. The usage goes
// in from the caller, so that each command's errors show its own line.
RenderArguments ParseRenderArguments(Arguments args, std::string_view usage) {
    RenderArguments parsed;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Guards the reads of args[i + 1]: an option that ends the line yields no number and meets
        // the same error as an unreadable one.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--side") {
            const auto side = hasValue ? ParseInvariantInt(args[i + 1]) : std::nullopt;
            if (!side || *side < 1) {
                throw std::invalid_argument(
                    fmt::format("--side needs a whole number of pixels, at least 1; {}", usage));
            }
            parsed.Side = *side;
            // Steps over the value, which the next turn would otherwise take for a file name.
            ++i;
        } else if (args[i] == "--level") {
            const auto level = hasValue ? ParseInvariantInt(args[i + 1]) : std::nullopt;
            // The upper bound follows the number of stretch levels. The size is cast to int so
            // that the comparison stays signed.
            if (!level || *level < 0 || *level >= static_cast<int>(StretchLevel::All().size())) {
                throw std::invalid_argument(fmt::format("--level needs 0, 1 or 2; {}", usage));
            }
            parsed.Level = *level;
            ++i;
        } else if (args[i].starts_with("--")) {
            // Only words with two leading dashes get here; "-side" counts as a file name and is
            // caught, if at all, by the file count below.
            throw std::invalid_argument(fmt::format("unknown option {}; {}", args[i], usage));
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) {
        throw std::invalid_argument(std::string(usage));
    }
    parsed.Input = files[0];
    parsed.Output = files[1];
    // The first file is the only input, so the span is cut to one entry; the whole list would hold
    // the output too. This has to come before anything is written.
    RefuseReplacingInputs("picture", parsed.Output, std::span(files).first(1));
    return parsed;
}

// Gives one sky per plane in plane order, so skies[i] belongs to planes[i].
std::vector<double> SkiesOf(const std::vector<std::span<const float>>& planes) {
    std::vector<double> skies;
    for (const auto& plane : planes) {
        skies.push_back(StackExport::SkyOf(plane));
    }
    return skies;
}

// The star's Fwhm is printed under the key Size.
Json StarJson(const Star& star) {
    return Json{{"X", Number(star.X)},
                {"Y", Number(star.Y)},
                {"Flux", Number(star.Flux)},
                {"Size", Number(star.Fwhm)},
                {"Saturated", star.Saturated}};
}

} // namespace

// Renders a stack file as the stacking view previews it, binned to the side, and saves it as an 8-bit PNG.
int RunStackPreview(Arguments args) {
    const RenderArguments parsed = ParseRenderArguments(args, StackPreviewUsage);
    const FitsImage stack = FitsReader::Read(parsed.Input);
    // The planes are spans and own no pixels, so the stack has to stay alive for as long as they
    // are used.
    const auto planes = StackExport::PlanesOf(stack);
    const std::vector<double> gains = StackExport::GainsOf(stack);
    const std::vector<double> skies = SkiesOf(planes);
    const PreviewImage image =
        StackPreview::Render(planes, stack.Width, stack.Height, gains, skies, parsed.Side, parsed.Level);
    WritePng(parsed.Output, image);
    // Bin is worked out from the stack's width and the same side that the render was given. Width
    // and Height are those of the rendered picture, not of the stack.
    const Json result{{"File", parsed.Input.string()}, {"Output", parsed.Output.string()},
                      {"StackWidth", stack.Width},     {"StackHeight", stack.Height},
                      {"Channels", planes.size()},     {"Bin", StackPreview::BinFor(stack.Width, parsed.Side)},
                      {"Width", image.Width},          {"Height", image.Height},
                      {"Level", parsed.Level},         {"LevelName", StretchLevel::At(parsed.Level).Name},
                      {"Gains", Numbers(gains)},       {"Skies", Numbers(skies)}};
    fmt::print("{}\n", result.dump(2));
    return 0;
}

// Renders a stack file at full size for export, with the gains stored in its header, and saves it as a 16-bit PNG.
int RunStackExport(Arguments args) {
    const RenderArguments parsed = ParseRenderArguments(args, StackExportUsage);
    const FitsImage stack = FitsReader::Read(parsed.Input);
    const StretchedImage image = StackExport::Render(stack, parsed.Level, parsed.Side);
    app::PictureFile::Save(image, parsed.Output);
    // Gains and skies come from the stack, not from the rendered picture.
    const Json result{{"File", parsed.Input.string()},
                      {"Output", parsed.Output.string()},
                      {"Width", image.Width},
                      {"Height", image.Height},
                      {"Channels", image.Channels},
                      {"Level", parsed.Level},
                      {"LevelName", StretchLevel::At(parsed.Level).Name},
                      {"Side", parsed.Side},
                      {"Gains", Numbers(StackExport::GainsOf(stack))},
                      {"Skies", Numbers(SkiesOf(StackExport::PlanesOf(stack)))}};
    fmt::print("{}\n", result.dump(2));
    return 0;
}

// Measures a stack's star colours: the stars of its luminance found as the stacker finds them, the gains that make
// them white and the star signal-to-noise ratio of each plane.
int RunStarColour(Arguments args) {
    if (args.size() != 1) {
        throw std::invalid_argument(std::string(StarColourUsage));
    }
    const FitsImage stack = FitsReader::Read(args[0]);
    const auto planes = StackExport::PlanesOf(stack);
    // The tile background has to be ready before the detection, which takes it as input.
    const TileBackground background = StarDetector::ComputeTileBackground(stack, StarTileSize);
    // The saturation level is derived from the stack and its data's maximum, so it follows the
    // file instead of being a fixed number.
    const DetectionOptions options{.SaturationLevel =
                                       StarDetector::SaturationLevel(stack, Stats::MaxOrZero(stack.Data))};
    const std::vector<Star> stars = StarDetector::Detect(stack, background, options);
    // The radius is that of default StackOptions, so it changes along with that default. Only the
    // gains are measured with it; the signal-to-noise measurement is not given a radius.
    const double aperture = StackOptions{}.ApertureRadius;

    Json starList = Json::array();
    for (const Star& star : stars) {
        starList.push_back(StarJson(star));
    }
    const Json result{
        {"File", args[0]},
        {"Width", stack.Width},
        {"Height", stack.Height},
        {"Channels", planes.size()},
        {"ApertureRadius", aperture},
        {"Gains", Numbers(ColourRender::MeasureGains(planes, stack.Width, stack.Height, stars, aperture))},
        {"StarSnr", Numbers(StarSnrOfPlanes::Measure(planes, stack.Width, stack.Height, stars))},
        {"StarCount", stars.size()},
        {"Stars", starList}};
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
