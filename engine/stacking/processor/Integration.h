#pragma once

#include "stacking/FrameStacker.h"

namespace halvorn::processor {

// Integration: frames resampled onto the reference grid and added to the running sums of the two passes.

// Adds a band of resampled planes (pixels first ... first + count - 1 of the stack) to the running sums and
// gives the number of values it rejected.
using CombineBand =
    std::function<std::int64_t(std::span<const std::span<const float>> band, std::int64_t first, int count)>;

// Where any plane is NaN, every plane becomes NaN.
void ShareGaps(std::span<const std::span<float>> planes, std::size_t count);

// Resamples the planes onto the reference grid in bands of 8 rows (in parallel) and hands each band to combine;
// gives the sum of its counts.
std::int64_t ResampleAndCombine(const std::vector<FloatBuffer>& planes, int width, int height,
                                const SimilarityTransform& transform, std::span<const Debayer::Offset> offsets,
                                std::span<const float> undershoot, const CombineBand& combine);

// The first pass's winsorised update of the running weighted means and spreads.
void Accumulate(std::span<const std::span<const float>> band, std::int64_t first, int count, double weight,
                float noiseFloor, std::span<float> weightSum, std::span<const std::span<float>> sums,
                std::span<const std::span<float>> spreads, std::span<std::uint8_t> coverage);

// The second pass: each value judged against the mean and spread of the other frames, added when it stands
// within the kappas; gives the values rejected.
std::int64_t AccumulateLeaveOneOut(std::span<const std::span<const float>> band, std::int64_t first, int count,
                                   double weight, std::span<const float> weightSum,
                                   std::span<const std::span<const float>> sums,
                                   std::span<const std::span<const float>> spreads,
                                   std::span<const std::uint8_t> coverage, float kappaLow, float kappaHigh,
                                   float noiseFloor, std::span<const std::span<float>> weightSums2,
                                   std::span<const std::span<float>> sums2, RejectionMarks* marks);

} // namespace halvorn::processor
