#pragma once

#include "display/Stretch.h"
#include "measure/Star.h"

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn {

// The colour steps shared by the renders of linear planes: aperture photometry, the star colour gains that
// balance red and blue against green, the display curve of a stack and its conversion to display pixels. Planes are
// one (mono) or three (red, green, blue) of width x height samples; gains and skies hold one value per plane and
// balance the channels as ColourBalance says.
class ColourRender {
public:
    ColourRender() = delete;

    // The share of a star's colour that colour pixels keep (Stretch::LevelRgb), and how many times as far from the
    // pixel's luminance each channel is then moved.
    static constexpr double ColourKeep = 0.55;
    static constexpr double SaturationLift = 1.18;

    // The background-subtracted flux of a circular aperture of the given radius around (x, y) in a plane of width x
    // height values, the sky taken as the lower quartile of a surrounding annulus. NaN when the annulus leaves the
    // plane, when the box holds a NaN or zero pixel (no data there), or when too few sky pixels remain.
    static double ApertureFlux(std::span<const float> plane, int width, int height, double x, double y, double radius);

    // One gain per plane: for three planes [red, green, blue], green / red and green / blue of the brightest
    // unsaturated stars' aperture fluxes (a trimmed mean, clamped to 0.25..8), green 1; all 1 for any other plane
    // count or when fewer than 12 stars measure. The aperture grows with each star's size from smallestRadius to
    // 22 pixels; a smallestRadius above 22 is a caller error (std::invalid_argument) once a star has a size.
    static std::vector<double> MeasureGains(std::span<const std::span<const float>> planes, int width, int height,
                                            std::span<const Star> stars, double smallestRadius);

    // The display curve of a stack at a stretch level (clamped to 0..2, see StretchLevel), fitted to every step-th
    // sample of every step-th row of the balanced luminance (R + 2G + B) / 4 (the plane itself for mono): the
    // background is the middle of the lowest 40 % of the positive samples, which keeps nebulae and stars out of it.
    // Samples no frame covered (NaN or 0 in any plane) are left out.
    static Stretch::Curve Curve(std::span<const std::span<const float>> planes, int width, int height, int step,
                                std::span<const double> gains, std::span<const double> skies, int level);

    // Display pixels of planes already in display order (row 0 at the top): 4 bytes a pixel, blue, green, red, 255.
    // Colour pixels keep their star colour (Stretch::LevelRgb) and get a fixed saturation lift; mono pixels are grey.
    // Runs in parallel over rows; the bytes do not depend on the thread count.
    static std::vector<std::uint8_t> ToBgra(std::span<const std::span<const float>> planes, int width, int height,
                                            const Stretch::Curve& curve, std::span<const double> gains,
                                            std::span<const double> skies);

    // The display levels of one balanced colour pixel before rounding: Stretch::LevelRgb keeping 55 % of the star
    // colour, then each channel moved 1.18 times as far from the pixel's luminance (they may leave 0..1).
    static Stretch::Rgb LiftedColour(const Stretch::Curve& curve, float red, float green, float blue);
};

} // namespace halvorn
