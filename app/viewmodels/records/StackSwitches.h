#pragma once

#include <cstdint>
#include <functional>

namespace halvorn {
class GpuHandOff;
}

namespace halvorn::app {

// The stack card's switches and what a stack made outside the card (a colour picture's, a workflow's) reads of the
// window when it starts: reject outliers, the graphics card, full-resolution colour, the memory available.
struct StackSwitches {
    std::function<bool()> RejectOutliers;
    std::function<bool()> UseGpu;
    std::function<bool()> FullResolution;
    GpuHandOff* Gpu = nullptr;
    // Bytes of memory available to this process (0: unknown).
    std::function<std::int64_t()> AvailableMemory;
};

} // namespace halvorn::app
