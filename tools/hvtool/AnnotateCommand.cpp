/*
 * Matches a FITS frame's sky solution with catalogue annotations, prints them as JSON and can draw
 * them over a preview. ParseArguments settles the options, the header yields the solution, and
 * SkyAnnotations::Build works in the pixels of the full sensor frame. OverlayPainter converts
 * those pixels to preview positions. The visibility test and the PNG share one preview, so the
 * test must run before DrawOverlay paints into it. A frame without a solution is no error: it
 * reports Solved as false with empty annotations.
 */
#include "CatalogJson.h"
#include "Commands.h"
#include "PngFile.h"
#include "ViewerDisplay.h"

#include "catalog/DsoVisibility.h"
#include "catalog/SkyAnnotations.h"
#include "display/Preview.h"
#include "measure/StarDetector.h"
#include "pictures/FitsReader.h"
#include "sky/PlateSolution.h"
#include "workflow/FramePreview.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool annotate FILE [--stars] [--visible] [--png OUT.png] [--width N]";
// The main viewer's luminance grid for the visibility test.
constexpr int LuminanceCells = 2048;
// In preview pixels, since Circle does not scale its radius: marks keep their size whatever the
// picture's width. Named stars get twice this radius, so their ring stays visible around a
// detected star's.
constexpr double StarMarkRadius = 4;
// In preview pixels, for a compass vector of length one.
constexpr double CompassLength = 60;

struct AnnotateArguments {
    std::filesystem::path Input;
    std::optional<std::filesystem::path> Png;
    bool Stars = false;
    bool Visible = false;
    int Width = DefaultDisplayWidth;
};

// Options and the file may come in any order, and a repeated --png or --width replaces the earlier
// one. Exactly one file must remain, so none or two end in the usage text.
AnnotateArguments ParseArguments(Arguments args) {
    AnnotateArguments parsed;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--stars") {
            parsed.Stars = true;
        } else if (args[i] == "--visible") {
            parsed.Visible = true;
        } else if (args[i] == "--png") {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument("--png needs the name of the picture to write");
            }
            parsed.Png = args[++i];
        } else if (args[i] == "--width") {
            parsed.Width = ParseDisplayWidth(args, i);
        } else if (args[i].starts_with("--")) {
            throw std::invalid_argument(fmt::format("unknown option {}; {}", args[i], Usage));
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1) {
        throw std::invalid_argument(std::string(Usage));
    }
    parsed.Input = files[0];
    return parsed;
}

// The frame's detected stars in the pixels of the full frame the solution refers to: a Bayer frame is measured
// 2x2-binned, and a binned pixel's centre lies between the two full pixels it covers.
std::vector<PixelPoint> DetectedStars(const FitsImage& frame, int sensorWidth) {
    // For a sensor 6000 pixels wide and a frame 3000 wide the factor is 2, and a star at 10 lands
    // at 10 * 2 + 0.5 = 20.5, midway between full pixels 20 and 21. For an unbinned frame the
    // factor is 1 and the shift is 0.
    const double bin = frame.Width > 0 ? static_cast<double>(sensorWidth) / frame.Width : 1;
    std::vector<PixelPoint> points;
    for (const Star& star : StarDetector::DetectWithDefaults(frame)) {
        points.push_back({.X = star.X * bin + (bin - 1) / 2, .Y = star.Y * bin + (bin - 1) / 2});
    }
    return points;
}

// Draws the overlay into the preview: object outlines green, grid lines blue, constellation figures yellow, named
// stars cyan, detected stars magenta, and the compass (north red, east green) from the picture centre.
class OverlayPainter {
public:
    // Keeps a reference to the preview, which must outlive the painter. The ratio is taken from
    // the widths and used for both axes, so the preview must have the sensor's proportions. Both
    // widths must be positive, which DrawOverlay checks first, because ToPreview divides by the
    // ratio.
    OverlayPainter(PreviewImage& preview, const SkyAnnotations& annotations)
        : m_preview(preview), m_sensorPerPreview(static_cast<double>(annotations.SensorWidth) / preview.Width) {}

    // Draws an open line: an outline closes only if its last point repeats the first. An empty
    // list or a single point draws nothing.
    void Polyline(std::span<const PixelPoint> points, std::array<std::uint8_t, 3> bgr) {
        for (size_t i = 1; i < points.size(); ++i) {
            Line(points[i - 1], points[i], bgr);
        }
    }

    // Takes sensor pixels and converts both ends itself. Colours are in blue, green, red order, so
    // {0, 0, 255} is red.
    void Line(const PixelPoint& from, const PixelPoint& to, std::array<std::uint8_t, 3> bgr) {
        const auto [x0, y0] = ToPreview(from);
        const auto [x1, y1] = ToPreview(to);
        Preview::DrawLine(m_preview.Pixels, m_preview.Width, m_preview.Height, x0, y0, x1, y1, bgr[0], bgr[1], bgr[2]);
    }

    void Circle(const PixelPoint& centre, double radiusPx, std::array<std::uint8_t, 3> bgr) {
        const auto [x, y] = ToPreview(centre);
        Preview::DrawCircle(m_preview.Pixels, m_preview.Width, m_preview.Height, x, y, radiusPx, bgr[0], bgr[1],
                            bgr[2]);
    }

    // A picture pixel (rows from the bottom) as a preview position (rows from the top).
    std::pair<double, double> ToPreview(const PixelPoint& point) const {
        // With a 6000 pixel sensor and a preview of 1500 x 1000 the ratio is 4: the point (400, 0)
        // in the bottom row maps to (100, 999), the preview's last row, and Y = 3996 maps to row
        // 0.
        return {point.X / m_sensorPerPreview, m_preview.Height - 1 - point.Y / m_sensorPerPreview};
    }

    double SensorPerPreview() const { return m_sensorPerPreview; }

private:
    PreviewImage& m_preview;
    double m_sensorPerPreview;
};

void DrawOverlay(PreviewImage& preview, const SkyAnnotations& annotations) {
    if (annotations.SensorWidth < 1 || preview.Width < 1) {
        return;
    }
    OverlayPainter painter(preview, annotations);
    // Later shapes cover earlier ones, so the grid goes first and the compass last.
    for (const auto& line : annotations.Grid) {
        painter.Polyline(line.Points, {255, 160, 60});
    }
    for (const auto& figure : annotations.Constellations) {
        for (const auto& line : figure.Lines) {
            painter.Polyline(line, {0, 220, 255});
        }
    }
    for (const auto& mark : annotations.Objects) {
        painter.Polyline(mark.Outline, {0, 255, 0});
    }
    for (const auto& star : annotations.Stars) {
        painter.Circle({.X = star.X, .Y = star.Y}, StarMarkRadius * 2, {255, 255, 0});
    }
    for (const auto& star : annotations.Detected) {
        painter.Circle(star, StarMarkRadius, {255, 0, 255});
    }
    // Pixel centres have whole coordinates, so the middle of 6000 pixels is 2999.5.
    const PixelPoint centre{.X = (annotations.SensorWidth - 1) / 2.0, .Y = (annotations.SensorHeight - 1) / 2.0};
    // Scaled up to sensor pixels because Line scales back down: at a ratio of 4, 60 becomes 240
    // here and 60 again in the preview.
    const double length = CompassLength * painter.SensorPerPreview();
    const CompassVectors& compass = annotations.Compass;
    painter.Line(centre, {.X = centre.X + compass.NorthX * length, .Y = centre.Y + compass.NorthY * length},
                 {0, 0, 255});
    painter.Line(centre, {.X = centre.X + compass.EastX * length, .Y = centre.Y + compass.EastY * length}, {0, 255, 0});
}

} // namespace

// Builds the annotations of a frame from the sky solution in its header and prints them; --png draws them over the
// frame's preview, --visible tells which objects stand out of that preview.
int RunAnnotate(Arguments args) {
    const AnnotateArguments parsed = ParseArguments(args);
    const FitsImage frame = FitsReader::Read(parsed.Input);
    // A positive RawWidth marks a frame held binned. Its full width is recorded but its height is
    // rebuilt by doubling, so 2000 rows stand for 4000. The solution must be read against these
    // full sizes, not the binned ones.
    const int sensorWidth = frame.RawWidth > 0 ? frame.RawWidth : frame.Width;
    const int sensorHeight = frame.RawWidth > 0 ? frame.Height * 2 : frame.Height;
    const auto solution = PlateSolution::FromFitsHeader(frame.Header, sensorWidth, sensorHeight);
    // Star detection runs only when --stars asks for it and a solution exists, since without one
    // there are no annotations to carry the stars.
    const std::vector<PixelPoint> detected =
        solution && parsed.Stars ? DetectedStars(frame, sensorWidth) : std::vector<PixelPoint>{};
    const SkyAnnotations annotations =
        solution ? SkyAnnotations::Build(*solution, nullptr, detected) : SkyAnnotations::Empty();

    Json result{{"File", parsed.Input.string()}, {"Solved", solution.has_value()}};
    if (parsed.Visible || parsed.Png) {
        PreviewImage preview =
            FramePreview::Draw(frame, {},
                               {.Width = parsed.Width, .Strength = AutoTarget, .Black = AutoBlackSigma, .White = AutoWhite})
                .Picture;
        if (parsed.Visible) {
            const PreviewLuminance luminance = DsoVisibility::Luminance(preview, LuminanceCells);
            // Luminance cells per sensor pixel: a 1500 pixel preview of a 6000 pixel sensor gives
            // 0.25, and a reduction of 2 makes that 0.125. The width test avoids a division by
            // zero when the annotations are empty.
            const double scale =
                annotations.SensorWidth > 0 && preview.Width > 0
                    ? static_cast<double>(preview.Width) / annotations.SensorWidth / luminance.Reduction
                    : 0;
            result["Visible"] = DsoVisibility::Visible(luminance, annotations.Objects, annotations.SensorHeight, scale);
        }
        if (parsed.Png) {
            // Draws nothing when the annotations have no sensor width; the plain preview is then
            // written all the same.
            DrawOverlay(preview, annotations);
            WritePng(*parsed.Png, preview);
            result["Output"] = parsed.Png->string();
        }
    }
    result["Annotations"] = AnnotationsJson(annotations);
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
