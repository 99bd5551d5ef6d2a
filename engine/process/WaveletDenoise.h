#pragma once

#include "process/ProgressReceiver.h"

#include <array>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

namespace halvorn {

struct DenoiseOptions;

// The built-in noise reduction: four à trous wavelet detail layers (steps 1, 2, 4 and 8 pixels) and a smooth
// residual, each detail layer shrunk towards zero by a threshold tied to its own noise. A colour picture is split
// into luminance and two colour differences, so that colour noise can be reduced harder than brightness noise, and
// harder on the sky than on bright objects. Pixels without data (0 in all planes, or not finite) are left as they
// are. Planes are float arrays of width x height, row after row, one (mono) or three (red, green, blue).
namespace WaveletDenoise {

// The shrink strength of each of the four layers, 0 leaving a layer untouched.
using LayerStrengths = std::array<double, 4>;

// New planes, as many as given, with the strengths the options choose. A stop is looked at before every layer and
// ends the work with Cancelled.
std::vector<std::vector<float>> Apply(std::span<const std::span<const float>> planes, int width, int height,
                                      const DenoiseOptions& options, const ProgressReceiver& progress,
                                      std::stop_token stop);

// The layer strengths of the luminance (or a mono plane) and of each colour difference.
LayerStrengths LuminanceStrengths(const DenoiseOptions& options);
LayerStrengths ColourStrengths(const DenoiseOptions& options);

// One plane's layers shrunk and added back; with weights, a layer's threshold is raised by (1 + weight) per pixel.
std::vector<float> Denoise(std::span<const float> plane, int width, int height, const LayerStrengths& strengths,
                           std::optional<std::span<const float>> weights, std::stop_token stop);

// The B3-spline smoothing with holes of the given step, along rows then columns; taps past an edge take the edge.
std::vector<float> AtrousSmooth(std::span<const float> plane, int width, int height, int step);

// 1.4826 x the median of |plane - smoothed| over about 200,000 samples; 0 when none is finite.
double LayerNoise(std::span<const float> plane, std::span<const float> smoothed);

// The sky level and noise of the plane's finite values where the mask is 0 (the empty pixels are 1); (0, 0)
// with fewer than 16.
std::pair<double, double> SkyOf(std::span<const float> plane, std::span<const char> empty);

// The smoothstep curve: 0 below 0, 1 above 1, x^2 (3 - 2x) between.
double Smooth(double x);

} // namespace WaveletDenoise
} // namespace halvorn
