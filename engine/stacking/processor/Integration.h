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

// A band of one frame's resampled planes: pixels First ... First + Count - 1 of the stack, and the frame's weight.
struct FrameBand {
    std::span<const std::span<const float>> Planes{};
    std::int64_t First = 0;
    int Count = 0;
    double Weight = 1;
};

// The first pass's running sums over the whole stack: weights, weighted sums and spreads per plane, frames per pixel.
struct FirstPassSums {
    std::span<float> WeightSum{};
    std::span<const std::span<float>> Sums{};
    std::span<const std::span<float>> Spreads{};
    std::span<std::uint8_t> Coverage{};
};

// The first pass's winsorised update of the running weighted means and spreads; no value is held below noiseFloor
// from the mean.
void Accumulate(const FrameBand& band, float noiseFloor, const FirstPassSums& sums);

// What the second pass judges a value against (the first pass's sums) and adds the kept values to.
struct SecondPassSums {
    std::span<const float> WeightSum{};
    std::span<const std::span<const float>> Sums{};
    std::span<const std::span<const float>> Spreads{};
    std::span<const std::uint8_t> Coverage{};
    std::span<const std::span<float>> WeightSums2{};
    std::span<const std::span<float>> Sums2{};
};

// How far a value may stand from the mean of the other frames, in their spreads (at least noiseFloor), and where
// the values left out are marked (none: not marked).
struct RejectionLimits {
    float KappaLow = 0;
    float KappaHigh = 0;
    float NoiseFloor = 0;
    RejectionMarks* Marks = nullptr;
};

// The second pass: each value judged against the mean and spread of the other frames, added when it stands
// within the kappas; gives the values rejected.
std::int64_t AccumulateLeaveOneOut(const FrameBand& band, const SecondPassSums& sums, const RejectionLimits& limits);

} // namespace halvorn::processor
