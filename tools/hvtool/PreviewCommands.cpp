#include "Commands.h"

#include "common/InvariantNumber.h"
#include "display/HistogramSource.h"
#include "display/Preview.h"
#include "display/PreviewColour.h"
#include "measure/StarDetector.h"
#include "pictures/FitsReader.h"

#include <png.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// The main viewer's automatic stretch: sky at 10 % grey, black point 2.8 sigmas below it, white at the maximum.
constexpr int DefaultDisplayWidth = 1600;
constexpr double AutoTarget = 0.1;
constexpr double AutoBlackSigma = -2.8;
constexpr double AutoWhite = 1.0;
// The thumbnails' ellipticity limit; only matters for sticks, which this command does not draw.
constexpr double EllipLimit = 0.15;

constexpr std::string_view PreviewUsage = "usage: hvtool preview FILE OUT.png [--stars] [--width N]";
constexpr std::string_view HistogramUsage = "usage: hvtool histogram FILE";

// JSON has no NaN or infinity: such values print as null.
Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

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

PreviewArguments ParsePreviewArguments(Arguments args) {
    PreviewArguments parsed;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--stars") {
            parsed.Stars = true;
        } else if (args[i] == "--width") {
            const auto width = i + 1 < args.size() ? ParseInvariantInt(args[i + 1]) : std::nullopt;
            if (!width || *width < 1) {
                throw std::invalid_argument("--width needs a whole number of pixels, at least 1");
            }
            parsed.Width = *width;
            ++i;
        } else if (args[i].starts_with("--")) {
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
    return parsed;
}

// The frame's stars as the frame analysis finds them. Detection alone leaves the weighted ellipticity unmeasured,
// and the renderer marks only measured stars, so the detection's own moment ellipticity stands in for it here.
std::vector<Star> DetectStars(const FitsImage& frame) {
    std::vector<Star> stars = StarDetector::DetectWithDefaults(frame);
    for (Star& star : stars) {
        if (std::isnan(star.WEllip)) {
            star.WEllip = star.Ellip;
        }
    }
    return stars;
}

// Writes the picture as an 8-bit RGB PNG through "<path>.part" and a rename, so that a failed write never leaves a
// half-written file under the final name.
void WritePng(const std::filesystem::path& path, const PreviewImage& image) {
    if (image.Width < 1 || image.Height < 1) {
        throw std::invalid_argument("The preview is empty: the picture has no whole block of pixels to show.");
    }
    std::vector<png_byte> rgb(static_cast<std::size_t>(image.Width) * image.Height * 3);
    for (std::size_t pixel = 0, count = rgb.size() / 3; pixel < count; ++pixel) {
        rgb[3 * pixel] = image.Pixels[4 * pixel + 2];
        rgb[3 * pixel + 1] = image.Pixels[4 * pixel + 1];
        rgb[3 * pixel + 2] = image.Pixels[4 * pixel];
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGB;

    std::filesystem::path part = path;
    part += ".part";
    const std::string partName = part.string();
    if (png_image_write_to_file(&png, partName.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        const std::string reason = png.message;
        png_image_free(&png);
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error(fmt::format("Could not write {}: {}", path.string(), reason));
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error(fmt::format("Could not write {}: {}", path.string(), error.message()));
    }
}

Json CountsJson(std::span<const int> counts) {
    return Json(std::vector<int>(counts.begin(), counts.end()));
}

} // namespace

// Renders a frame as the main viewer shows it, with its stars marked when asked, and saves it as PNG.
int RunPreview(Arguments args) {
    const PreviewArguments parsed = ParsePreviewArguments(args);
    const FitsImage frame = FitsReader::Read(parsed.Input);
    const std::vector<Star> stars = parsed.Stars ? DetectStars(frame) : std::vector<Star>{};
    const Stretch::Curve curve = Preview::Curve(frame, parsed.Width, AutoTarget, AutoBlackSigma, AutoWhite);
    const PreviewImage image =
        Preview::Render(frame, stars, parsed.Width, EllipLimit, AutoTarget, AutoBlackSigma, parsed.Stars, false, curve);
    WritePng(parsed.Output, image);

    const bool colour = PreviewColour::Prepare(frame, stars).has_value();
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
    if (args.size() != 1) {
        throw std::invalid_argument(std::string(HistogramUsage));
    }
    const FitsImage frame = FitsReader::Read(args[0]);
    const Stretch::Curve curve = Preview::Curve(frame, DefaultDisplayWidth, AutoTarget, AutoBlackSigma, AutoWhite);
    const HistogramSource source = HistogramSource::From(frame.Data, frame.Width, frame.Height);
    const HistogramData data = source.With(curve, source.Maximum);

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
