#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

struct NumberCulture;

// A luminance stack folded into colour planes: by ratio where the signal is strong (colour ratios kept), by
// exchanging the brightness where it is faint (colour differences kept), with a twice-smoothed colour in the
// faintest parts so that colour noise does not show. Planes are width x height, bottom-up; "sky-free" planes have
// their sky near 0 and 0 at pixels without data, marked 0 in the valid-pixel mask. Luma is Rec.709.
namespace LuminanceFold {

// How the luminance relates to the colour's luma: the median ratio over about 250,000 pixels where both stand 4
// noise units clear, clamped to 0.2..5; 1 with fewer than 32 such pixels.
double MatchLuminanceScale(std::span<const float> luminance, std::span<const float> red, std::span<const float> green,
                           std::span<const float> blue, std::span<const std::uint8_t> mask, double colourNoise,
                           double luminanceNoise);

// Folds the luminance (times scale: in the colour's luma units) into the three planes at valid-mask pixels.
void FoldLuminanceSignal(std::span<float> red, std::span<float> green, std::span<float> blue,
                         std::span<const float> luminance, std::span<const std::uint8_t> mask, int width, int height,
                         double scale, double colourNoise);

// One step of the a-trous B3-spline smoothing with holes of `hole` pixels, edges clamped, in single precision.
std::vector<float> AtrousStep(std::span<const float> plane, int width, int height, int hole);

// The fold for linear RGB planes that still carry their sky, with the luminance plane as it came.
struct Folded {
    std::vector<std::vector<float>> Planes; // red, green, blue
    std::string Note;
};

// Measures the skies itself; when the luminance or the green sky cannot be measured the planes come back as they
// were, with a note that says so. Other than three planes is an argument error.
Folded ApplyLuminance(std::span<const std::span<const float>> rgb, std::span<const float> luminance, int width,
                      int height, const NumberCulture& culture);

} // namespace LuminanceFold
} // namespace halvorn
