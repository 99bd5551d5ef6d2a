#pragma once

#include "display/Stretch.h"
#include "measure/Star.h"
#include "pictures/FloatBuffer.h"
#include "pictures/PreviewImage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

class FitsImage;

// Renders a frame for the screen: bins it down to a display width, stretches it through a curve (an automatic one
// when the caller has none), renders in colour whenever the frame carries colour (three planes, or a mosaic with a
// declared pattern), balances the channels from the header's gain cards or from the stars, and can mark the
// measured stars. Frames hold rows bottom first; every render turns them over, so a star at (X, Y) is drawn at
// column X / bin and row (Height - 1 - Y) / bin.
class Preview {
public:
    // The colour inputs of a render: three planes of the frame's Width x Height (red, green, blue), a sky level
    // and a gain per plane. Planes point into the frame's own planes or into Owned (the debayered mosaic), so the
    // record is moved, never copied, and lives no longer than the frame. Owned planes go back to the frame buffer
    // pool when the record dies, so that re-rendering a mosaic does not allocate its planes afresh.
    struct ColourPlanes {
        std::vector<FloatBuffer> Owned;
        std::array<std::span<const float>, 3> Planes;
        std::array<double, 3> Skies{};
        std::array<double, 3> Gains{1, 1, 1};

        ColourPlanes() = default;
        ~ColourPlanes();
        ColourPlanes(ColourPlanes&&) noexcept = default;
        ColourPlanes& operator=(ColourPlanes&&) noexcept = default;
        ColourPlanes(const ColourPlanes&) = delete;
        ColourPlanes& operator=(const ColourPlanes&) = delete;
    };

    // The lower-left corner of a detail window, frame pixels.
    struct Corner {
        int X = 0;
        int Y = 0;

        bool operator==(const Corner&) const = default;
        std::string ToString() const;
    };

    Preview() = delete;

    // The frame binned to at most displayWidth columns and stretched; marks (circles) and sticks (elongation,
    // red above ellipLimit) are drawn for the stars whose weighted ellipticity was measured. Without a curve the
    // automatic Curve(frame, displayWidth, target, blackSigma, 1) is used. The frame must hold its pixels
    // (std::invalid_argument otherwise).
    static PreviewImage Render(const FitsImage& frame, std::span<const Star> stars, int displayWidth, double ellipLimit,
                               double target, double blackSigma, bool drawMarks, bool drawSticks,
                               const std::optional<Stretch::Curve>& curve);

    // The automatic curve of the frame's data plane, sampled at three times the display bin.
    static Stretch::Curve Curve(const FitsImage& frame, int displayWidth, double target, double blackSigma,
                                double white);

    // A window of the frame at full resolution, clamped into the frame; (x, y) is its lower-left corner.
    static PreviewImage Crop(const FitsImage& frame, int x, int y, int width, int height, const Stretch::Curve& curve);

    // Where a detail window sits: the place with the most bright stars, nearer the centre on ties.
    static Corner DetailWindow(std::span<const Star> stars, int frameWidth, int frameHeight, int windowWidth,
                               int windowHeight);

    // The colour planes, skies and gains of the frame, or none when it renders in grey.
    static std::optional<ColourPlanes> TryGetColourPlanes(const FitsImage& frame, std::span<const Star> stars);

    // The gains (red, green, blue): the header's "XKGAINR", "XKGAING", "XKGAINB", else the stars' colours, else
    // the planes' spreads above their skies.
    static std::array<double, 3> HeaderOrStarGains(const FitsImage& frame,
                                                   const std::array<std::span<const float>, 3>& planes,
                                                   const std::array<double, 3>& skies, std::span<const Star> stars);

    // The sky level of a plane: the upper median of a sparse sample of its finite non-zero values.
    static double SkyMedian(std::span<const float> plane);

    // The 90th percentile of a plane's excess above its sky (0 when too few values exceed it).
    static double UpperSpread(std::span<const float> plane, double sky);

    // A ring of separate dots of colour (b0, b1, b2) in a BGRA picture, clipped point by point.
    static void DrawCircle(std::span<std::uint8_t> pixels, int width, int height, double cx, double cy, double r,
                           std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);

    // A dotted line from (x0, y0) to (x1, y1) in a BGRA picture, clipped point by point.
    static void DrawLine(std::span<std::uint8_t> pixels, int width, int height, double x0, double y0, double x1,
                         double y1, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);
};

} // namespace halvorn
