#pragma once

#include "process/GradientAdvice.h"
#include "process/GradientTiles.h"

#include <span>
#include <stop_token>

namespace halvorn {

struct NumberCulture;

namespace GradientFit {

// The decision on the measures: the share of clean border tiles, the clean share of all valid tiles, the empty
// quadrants, the structure contrast and the darkness depth (both in noise units).
bool SkipAdvised(double borderShare, double cleanShare, int emptyQuadrants, double contrast, double darkness);

// Whether a quadrant with this many valid and clean tiles counts as empty of clean sky.
bool QuadrantEmpty(int validTiles, int cleanTiles);

// Judges whether a linear picture (one or three planes of width x height) suits gradient removal: how much of it
// is clean sky, how far its structure stands above the noise, and whether whole quadrants lack clean sky. A
// picture with fewer than 16 valid tiles is not judged (never skipped). The reason's percentage is written in the
// culture. Ends with Cancelled when stopped.
GradientAdvice Assess(std::span<const std::span<const float>> planes, int width, int height, std::stop_token stop,
                      const NumberCulture& culture);
// The same from the planes' tile samples (SamplePlanes), one per plane.
GradientAdvice AssessFromSamples(std::span<const std::span<const float>> planes, int width, int height,
                                 std::span<const TileLevels> samples, const NumberCulture& culture);

} // namespace GradientFit
} // namespace halvorn
