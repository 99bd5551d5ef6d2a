/*
 * Reads one frame and reports how the viewer would show it, either as a PNG with a JSON summary or
 * as the histogram's numbers in JSON. Both commands pass the same automatic stretch settings; the
 * preview's width can be changed, while the histogram keeps the default one. The preview parses,
 * reads, detects stars if asked, draws and saves in that order, and prints its summary last, so a
 * failed save prints none.
 */
#include "Commands.h"
#include "OutputOverInput.h"
#include "PngFile.h"
#include "ViewerDisplay.h"

#include "display/HistogramSource.h"
#include "display/Preview.h"
#include "display/PreviewColour.h"
#include "measure/StarDetector.h"
#include "pictures/FitsReader.h"
#include "workflow/FramePreview.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// The thumbnails' ellipticity limit; only matters for sticks, which this command does not draw.
constexpr double EllipLimit = 0.15;

constexpr std::string_view PreviewUsage = "usage: hvtool preview FILE OUT.png [--stars] [--width N]";
constexpr std::string_view HistogramUsage = "usage: hvtool histogram FILE";

// JSON has no NaN or infinity: such values print as null.
Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// Every value passes through Number, so a curve with an undefined entry still gives valid JSON,
// with null in that place.
Json CurveJson(const Stretch::Curve& curve) {
    return Json{{"Maximum", Number(curve.Maximum)}, {"Black", Number(curve.Black)},
                {"Midtone", Number(curve.Midtone)}, {"White", Number(curve.White)},
                {"Median", Number(curve.Median)},   {"Noise", Number(curve.Noise)},
                {"Beta", Number(curve.Beta)},       {"Toe", Number(curve.Toe)}};
}

struct PreviewArguments {
    std::filesystem::path Input;
    std::filesystem::path Output;
    bool Stars = false;
    int Width = DefaultDisplayWidth;
};

// Options may stand before, between or after the two file names; the names keep their order, input
// first.
PreviewArguments ParsePreviewArguments(Arguments args) {
    PreviewArguments parsed;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--stars") {
            parsed.Stars = true;
        } else if (args[i] == "--width") {
            parsed.Width = ParseDisplayWidth(args, i);
        } else if (args[i].starts_with("--")) {
            // A file whose name begins with two dashes has to be given with a folder in front, as
            // in ./--a.fits.
            throw std::invalid_argument(fmt::format("unknown option {}; {}", args[i], PreviewUsage));
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) {
        throw std::invalid_argument(std::string(PreviewUsage));
    }
    parsed.Input = files[0];
    parsed.Output = files[1];
    RefuseReplacingInputs("preview", parsed.Output, std::span(files).first(1));
    return parsed;
}

// The frame's stars as the frame analysis finds them. Detection alone leaves the weighted ellipticity unmeasured,
// and the renderer marks only measured stars, so the detection's own moment ellipticity stands in for it here.
std::vector<Star> DetectStars(const FitsImage& frame) {
    std::vector<Star> stars = StarDetector::DetectWithDefaults(frame);
    for (Star& star : stars) {
        // Only a missing value is filled in; a star that already has a measured one keeps it.
        if (std::isnan(star.WEllip)) {
            star.WEllip = star.Ellip;
        }
    }
    return stars;
}

Json CountsJson(std::span<const int> counts) {
    // The copy gives the JSON library a vector, which it turns into an array.
    return Json(std::vector<int>(counts.begin(), counts.end()));
}

} // namespace

// Renders a frame as the main viewer shows it, with its stars marked when asked, and saves it as PNG.
int RunPreview(Arguments args) {
    const PreviewArguments parsed = ParsePreviewArguments(args);
    const FitsImage frame = FitsReader::Read(parsed.Input);
    // Without --stars, detection is skipped and an empty list is passed on.
    const std::vector<Star> stars = parsed.Stars ? DetectStars(frame) : std::vector<Star>{};
    const FramePreview::Drawn drawn = FramePreview::Draw(frame, stars,
                                                         {.Width = parsed.Width,
                                                          .Strength = AutoTarget,
                                                          .Black = AutoBlackSigma,
                                                          .White = AutoWhite,
                                                          .EllipLimit = EllipLimit,
                                                          .Marks = parsed.Stars});
    const PreviewImage& image = drawn.Picture;
    const Stretch::Curve& curve = drawn.Curve;
    WritePng(parsed.Output, image);

    // Called just to learn whether the frame yields colour; the result is otherwise dropped, and
    // the picture is already saved.
    const bool colour = PreviewColour::Prepare(frame, stars).has_value();
    // Bin is the frame width over the asked width, rounded up: 6000 pixels at 1600 gives (6000 +
    // 1599) / 1600 = 4, and a 1000-pixel frame gives 1. The sum is done in 64 bits because two
    // large int widths could overflow it, and the lower bound keeps a zero frame width from giving
    // 0.
    const Json result{{"File", parsed.Input.string()},
                      {"Output", parsed.Output.string()},
                      {"FrameWidth", frame.Width},
                      {"FrameHeight", frame.Height},
                      {"Width", image.Width},
                      {"Height", image.Height},
                      {"Bin", std::max<std::int64_t>(1, (std::int64_t{frame.Width} + parsed.Width - 1) / parsed.Width)},
                      {"Colour", colour},
                      {"Stars", stars.size()},
                      {"Curve", CurveJson(curve)}};
    fmt::print("{}\n", result.dump(2));
    return 0;
}

// Prints the histogram record the main window draws for a frame under its automatic stretch.
int RunHistogram(Arguments args) {
    // Exactly one word is taken and there are no options: a word with dashes would be read as a
    // file name.
    if (args.size() != 1) {
        throw std::invalid_argument(std::string(HistogramUsage));
    }
    const FitsImage frame = FitsReader::Read(args[0]);
    const Stretch::Curve curve = Preview::Curve(frame, DefaultDisplayWidth, AutoTarget, AutoBlackSigma, AutoWhite);
    const HistogramSource source = HistogramSource::From(frame.Data, frame.Width, frame.Height);
    const HistogramData data = source.With(curve, source.Maximum);

    // Stays null when the data has no separate channels, so a reader can tell that from an empty
    // array.
    Json channels = nullptr;
    if (data.Channels) {
        channels = Json::array();
        for (const auto& counts : *data.Channels) {
            channels.push_back(CountsJson(counts));
        }
    }
    const Json result{{"File", args[0]},
                      {"Linear", CountsJson(data.Linear)},
                      {"Stretched", CountsJson(data.Stretched)},
                      {"Channels", channels},
                      {"Low", Number(data.Low)},
                      {"High", Number(data.High)},
                      {"BlackMark", Number(data.BlackMark)},
                      {"MidMark", Number(data.MidMark)},
                      {"WhiteMark", Number(data.WhiteMark)},
                      {"SkyMark", Number(data.SkyMark)},
                      {"Sky", Number(data.Sky)},
                      {"Maximum", Number(data.Maximum)},
                      {"IsPicture", data.IsPicture},
                      {"Samples", source.Sample.size()},
                      {"Curve", CurveJson(curve)}};
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
