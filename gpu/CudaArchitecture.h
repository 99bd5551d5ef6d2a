#pragma once

#include <optional>

namespace tarnwick {

// A CUDA compute capability or PTX instruction set version, compared major first.
struct CudaVersion {
    int Major = 0;
    int Minor = 0;

    auto operator<=>(const CudaVersion&) const = default;
};

// What the compute layer records of a CUDA device before it opens an accelerator on it.
struct CudaDeviceDescription {
    // Absent when the device reports none.
    std::optional<CudaVersion> ComputeCapability;
    CudaVersion Architecture;
    CudaVersion PtxIsa;
};

// Caps a device newer than the code generator knows to architecture 9.0 with PTX 8.0, so code is generated for the
// newest architecture the layer supports; devices of 9.0 or lower and devices that report nothing are left alone.
void EnsureSupportedCudaArchitecture(CudaDeviceDescription& device);

} // namespace tarnwick
