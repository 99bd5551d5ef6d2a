#pragma once

#include "stacking/FrameStacker.h"

namespace halvorn::processor {

struct Prepared;

// The live build-up step of the running sums.

// The running stack a snapshot is drawn from: per plane its weights and weighted sums, the reference's sky added
// back, the colour gains and the stretch curves of the build-up.
struct RunningStack {
    std::span<const std::span<const float>> Weights{};
    std::span<const std::span<const float>> Sums{};
    int Width = 0;
    int Height = 0;
    std::span<const double> Sky{};
    std::span<const double> Gains{};
    std::shared_ptr<const std::vector<Stretch::Curve>> Curves{};
};

// Where the stack stands: frames added of the total, one frame's noise, the weights and exposure added so far, and
// whether this is the last step.
struct RunningCount {
    int Added = 0;
    int Total = 0;
    double SingleNoise = 0;
    double WeightTotal = 0;
    double ExposureTotal = 0;
    bool Final = false;
};

// The build-up step of the running stack after the frame `latest` (or after the last pass).
BuildUpStep Snapshot(const RunningStack& stack, const RunningCount& count, const Prepared& latest,
                     const StackOptions& options);

} // namespace halvorn::processor
