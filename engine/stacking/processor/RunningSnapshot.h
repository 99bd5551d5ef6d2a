#pragma once

#include "stacking/FrameStacker.h"

namespace halvorn::processor {

struct Prepared;

// The live build-up step of the running sums.

// The build-up step of the running stack after a frame (or after the last pass, `final`).
BuildUpStep Snapshot(std::span<const std::span<const float>> weights, std::span<const std::span<const float>> sums,
                     int width, int height, std::span<const double> sky, std::span<const double> gains,
                     const std::shared_ptr<const std::vector<Stretch::Curve>>& curves, const StackOptions& options,
                     int added, int total, const Prepared& prepared, double singleNoise, double weightTotal,
                     double exposureTotal, bool final);

} // namespace halvorn::processor
