#pragma once

#include "display/Stretch.h"

namespace halvorn::testing {

// Display curves that the level tests share: each bends in its own way where the pixels of a picture lie.
struct DisplayCurves {
    // A stack's strong stretch: a pedestal of about 500 noises, the sky a ten-thousandth of the way up, with a toe.
    static constexpr Stretch::Curve StrongWithToe{.Maximum = 26768.17578125,
                                                  .Black = 0.01475869124254214,
                                                  .Midtone = 0.0008009389989026404,
                                                  .White = 1,
                                                  .Median = 0.014898039306820293,
                                                  .Noise = 2.937514834583044e-05,
                                                  .Beta = 0,
                                                  .Toe = 7.354644266390354e-05};
    static constexpr Stretch::Curve MildToeKnee{.Maximum = 1000,
                                                .Black = 0.02,
                                                .Midtone = 0.2,
                                                .White = 0.9,
                                                .Median = 0.05,
                                                .Noise = 0.002,
                                                .Beta = 0,
                                                .Toe = 0.1};
    static constexpr Stretch::Curve Hyperbolic{.Maximum = 65535,
                                               .Black = 0.001,
                                               .Midtone = 0.5,
                                               .White = 1,
                                               .Median = 0.01,
                                               .Noise = 0.001,
                                               .Beta = 250,
                                               .Toe = 0.02};
};

} // namespace halvorn::testing
