#pragma once

namespace tarnwick {

class Accelerator;

// Proves an opened device runs every kernel shape the stages use: the 2 x index check over 4 elements, a
// 256-thread group reduction and a 16 x 16 group with local memory, double precision and an atomic append, each
// on a tiny input with its result checked. Throws a ComputeException naming what failed.
void VerifyAccelerator(Accelerator& accelerator);

} // namespace tarnwick
