/*
 * Lowers a CUDA device's recorded architecture and instruction set to fixed ceilings.
 */
#include "CudaArchitecture.h"

namespace tarnwick {

namespace {

constexpr CudaVersion NewestArchitecture{9, 0};
constexpr CudaVersion NewestPtxIsa{8, 0};

} // namespace

void EnsureSupportedCudaArchitecture(CudaDeviceDescription& device) {
    // Versions compare major first: 9.1 and 10.0 are capped, 8.9 is not.
    if (device.ComputeCapability && *device.ComputeCapability > NewestArchitecture) {
        device.Architecture = NewestArchitecture;
        device.PtxIsa = NewestPtxIsa;
    }
}

} // namespace tarnwick
