#pragma once

namespace halvorn {

// The Lanczos-3 resampling kernel every resampler of pictures uses (the stacker's tables and the GPU's, the
// editor's rotations and crops, the mosaic's warp): sinc(x) sinc(x / 3), x in pixels, 0 from 3 pixels out.
constexpr int Lanczos3Reach = 3;
// The one centre rule: within this of 0 the kernel is exactly 1. The formula's 0 / 0 at 0 is never met, and next to
// it the formula gives 1 to within its rounding.
constexpr double Lanczos3Centre = 1e-7;

double Lanczos3(double x);

} // namespace halvorn
