#pragma once

#include "process/ProgressReceiver.h"

#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

// The built-in sharpening: a damped Richardson-Lucy deconvolution of a linear picture's luminance with a Gaussian
// blur, measured from the picture's own stars or given, whose per-pixel gain is then carried into every plane so
// that colours keep their ratios. Changes within about 1.5 noise levels are left alone, so noise is not sharpened;
// a total-variation term holds back the ripples an unregularised iteration builds up, and no pixel is taken below
// the level round it (SkyFloor), so stars get no dark ring and keep a profile that falls to the sky.
// Planes are float arrays of width x height, row after row, one (mono) or three (red, green, blue).
namespace Deconvolution {

// The widths a deconvolution uses, pixels: a given or measured width is clamped to these.
constexpr double FwhmMin = 0.8;
constexpr double FwhmMax = 12;

struct Result {
    std::vector<std::vector<float>> Planes; // the sharpened planes, one per input plane, same size
    double Fwhm = 0;                        // the blur width used, pixels (after clamping)
    bool Measured = false;                  // the width was measured from the picture rather than given
    int Iterations = 0;                     // iterations run

    bool operator==(const Result&) const = default;
    // "Result { Planes = 3 planes, Fwhm = 2.5, Measured = True, Iterations = 12 }".
    std::string ToString() const;
};

// Sharpens the planes; fwhm in pixels (0 or less: measured), strength 0..1 (4 to 20 iterations). A stop is
// looked at before every iteration and ends the work with Cancelled.
Result Apply(std::span<const std::span<const float>> planes, int width, int height, double fwhm, double strength,
             const ProgressReceiver& progress, std::stop_token stop);

// round(4 + 16 strength), halves to even, with the strength clamped to 0..1.
int IterationsFor(double strength);

// The typical star width, pixels: the star FWHM the frame analysis measures on the picture's luminance, the width
// a stack's measurement reports; 3 when fewer than 10 stars are found.
double MeasureFwhm(std::span<const std::span<const float>> planes, int width, int height);

// The same on the luminance already made.
double MeasureFwhmOnLuminance(std::span<const float> luminance, int width, int height);

// The lowest level each pixel of the luminance may be sharpened down to: the minimum, over a square reaching half a
// star width round the pixel, of the luminance smoothed well below its pixel noise; the sky beside a star, the
// outer wing on its inner wing. Empty pixels (0 or less) take no part; fwhm in pixels.
std::vector<float> SkyFloor(std::span<const float> luminance, int width, int height, double fwhm);

// The total-variation weight of the iteration: each estimate is divided by 1 - TvWeight x the curvature of its
// level lines, which smooths ripples of the size of a pixel and leaves edges.
constexpr double TvWeight = 0.002;

// A normalised one-dimensional Gaussian of 2 max(1, ceil(3 sigma)) + 1 taps.
std::vector<float> Gaussian(double sigma);

// The plane blurred by the kernel along rows, then columns; samples past an edge take the edge pixel. Sums are
// formed in double precision.
std::vector<float> Convolve(std::span<const float> plane, int width, int height, std::span<const float> kernel);

// The sky level and noise (1.4826 x the median absolute deviation) of the finite positive values, sampled to about
// 200,000; (0, 0) with fewer than 16 of them.
std::pair<double, double> SkyOf(std::span<const float> plane);

// The damping curve: 0 below 0, 1 above 1, x^2 (3 - 2x) between.
double Smooth(double x);

} // namespace Deconvolution
} // namespace halvorn
