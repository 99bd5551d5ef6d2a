#pragma once

#include <span>

namespace halvorn {

// The largest finite value of a plane, starting from 0: an empty, all-negative or all-NaN plane gives 0, and an
// infinite sample (a damaged pixel) never becomes the maximum. Runs in parallel over blocks.
double FiniteMaximum(std::span<const float> values);

// The same on the calling thread, for a short run (a row) inside a caller's own parallel loop.
float FiniteMaximumSerial(std::span<const float> values);

} // namespace halvorn
