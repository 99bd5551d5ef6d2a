/*
 * Feeds device descriptions with various compute capabilities to EnsureSupportedCudaArchitecture,
 * which edits them in place, and checks that a capability above 9.0 caps the architecture at 9.0
 * and the PTX version at 8.0.
 */
#include "gpu/CudaArchitecture.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarnwick {
namespace {

TEST(CudaArchitecture, CapsNewerDevicesAndLeavesOthersAlone) {
    struct Case {
        std::optional<CudaVersion> Capability;
        CudaVersion Architecture;
        CudaVersion PtxIsa;
    };
    // Both differ from the capped values, so a device left alone cannot pass for a capped one.
    const CudaVersion recorded{7, 5};
    const CudaVersion recordedPtx{7, 0};
    const Case cases[] = {
        {CudaVersion{12, 0}, {9, 0}, {8, 0}},           // newer than the generator knows: capped
        {CudaVersion{9, 1}, {9, 0}, {8, 0}},            // minor above 9.0 counts too
        {CudaVersion{10, 0}, {9, 0}, {8, 0}},
        {CudaVersion{9, 0}, recorded, recordedPtx},     // 9.0 itself is supported
        {CudaVersion{8, 9}, recorded, recordedPtx},     // older: unchanged
        {std::nullopt, recorded, recordedPtx},          // reports none: unchanged
    };
    for (const auto& c : cases) {
        CudaDeviceDescription device{c.Capability, recorded, recordedPtx};
        EnsureSupportedCudaArchitecture(device);
        // Labels a failure; -1 stands for a device that reports no capability.
        const int major = c.Capability ? c.Capability->Major : -1;
        EXPECT_EQ(device.Architecture, c.Architecture) << major;
        EXPECT_EQ(device.PtxIsa, c.PtxIsa) << major;
        // The reported capability stays as it was even when the other two fields are capped.
        EXPECT_EQ(device.ComputeCapability, c.Capability);
    }
}

} // namespace
} // namespace tarnwick
