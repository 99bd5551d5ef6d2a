#pragma once

#include "AcceleratorKind.h"

#include <cstdint>
#include <string>

namespace tarnwick {

// What a device reports about itself, enough to choose it, size work for it and tell a user about it.
struct DeviceInfo {
    AcceleratorKind Kind = AcceleratorKind::Cpu;
    std::string Platform;
    std::string Name;
    // The device's own type: "GPU", "CPU" or "Accelerator" for OpenCL, "CPU" for the processor back end.
    std::string Type;
    std::uint64_t MemoryBytes = 0;
    std::uint64_t MaxAllocationBytes = 0;
    bool Fp64 = false;
    std::uint64_t MaxGroupSize = 0;
    std::uint64_t LocalMemoryBytes = 0;
    // Where the device sits in its layer's own enumeration (OpenCL: platform and device index).
    int PlatformIndex = 0;
    int DeviceIndex = 0;

    // An OpenCL driver that runs on the processor (PoCL, a vendor's CPU runtime) rather than on a card.
    bool IsProcessorOpenCl() const { return Kind == AcceleratorKind::OpenCl && Type == "CPU"; }
};

} // namespace tarnwick
