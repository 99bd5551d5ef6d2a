#pragma once

#include "stacking/buildup/BuildUpStep.h"

namespace halvorn::testing {

// Build-up steps of a small mono stack, as the stacker would hand them out: a 64 x 48 stack, a 16 x 12 preview of
// even grey and an 8 x 8 detail at (cropX, cropY), with noise falling as 40 / sqrt(added) and 30 s a frame.
struct BuildUpSteps {
    static constexpr int StackWidth = 64;
    static constexpr int StackHeight = 48;
    static constexpr int PreviewWidth = 16;
    static constexpr int PreviewHeight = 12;
    static constexpr int CropSide = 8;

    static BuildUpStep Step(int added, int total, bool final = false, int stars = 100, int cropX = 28,
                            int cropY = 20);
};

} // namespace halvorn::testing
