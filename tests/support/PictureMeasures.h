#pragma once

// Measures of a picture taken from outside the code that made it: the background noise and star width that a
// stack of N frames owes its frames (noise over √N, stars as sharp), the sky levels that colour calibration makes
// equal, how high given stars stand over each plane's sky, and how closely a colour picture's brightness follows a
// luminance plane folded into it.
#include "measure/Star.h"
#include "pictures/FitsImage.h"

#include <filesystem>
#include <span>
#include <vector>

namespace halvorn::testing {

// The background noise of a picture's data plane (single pixels, from differences two columns apart, robust
// against stars) and the median FWHM of its stars, pixels; 0 when fewer than five stars are found.
struct NoiseAndFwhm {
    double Noise = 0;
    double Fwhm = 0;
};
NoiseAndFwhm MeasureNoiseAndFwhm(const FitsImage& image);
NoiseAndFwhm MeasureNoiseAndFwhm(const std::filesystem::path& path);

// The median of a plane and its noise from the median absolute difference of neighbours two columns apart. Pixels
// at exactly 0 (no data: a registered frame's empty edges) are left out of both.
struct PlaneSky {
    double Median = 0;
    double Noise = 0;
};
PlaneSky SkyOf(std::span<const float> plane, int width);

// How far apart the planes' skies lie: the spread of their medians (largest less smallest) against the largest of
// their noises. A neutral sky has a spread well below the noise.
struct SkyBalance {
    std::vector<PlaneSky> Skies;
    double Spread = 0;
    double Noise = 0;
};
SkyBalance BalanceOf(std::span<const std::span<const float>> planes, int width);

// For each plane, the sum over the stars of the highest pixel of the 3x3 around each star's place less the
// plane's sky: how high the stars stand in that plane.
std::vector<double> StarHeights(std::span<const std::span<const float>> planes, int width, int height,
                                std::span<const Star> stars, std::span<const PlaneSky> skies);

// How closely the Rec.709 luma of three colour planes follows a luminance plane of the same field: the luma's
// signal over the luminance's where the luminance stands 20 noise units over its sky (Scale), and the noise of
// what is left of the luma once that much of the luminance and the sky are taken off (ResidualNoise), against
// the luminance's own noise. Colour planes that carry the luminance leave a residual far below its noise; planes
// of their own leave their own noise and the luminance's.
struct LumaFit {
    double Scale = 0;
    double ResidualNoise = 0;
    double LuminanceNoise = 0;
};
LumaFit LumaAgainst(std::span<const std::span<const float>> rgb, std::span<const float> luminance, int width);

} // namespace halvorn::testing
