/*
 * Stacks three small generated frames on an OpenCL device and checks the live steps reported along
 * the way. The hand-off runs the stack, and its callbacks pass the reference and the warped frames
 * to the build-up, which reports through a callback that collects the steps. The closing step
 * comes from a separate call once the stack has returned.
 */
#include "support/SyntheticSession.h"
#include "support/TempDir.h"

#include "stacking/buildup/BuildUpStep.h"
#include "stacking/gpu/GpuBuildUp.h"
#include "stacking/gpu/GpuHandOff.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using testing::SynthLight;
using testing::SynthSession;
using testing::TempDir;

// The live build-up of a stack on PoCL (taken for a card here): a step after every frame, then the finished stack.
TEST(GpuBuildUp, ReportsEveryFrameAndTheFinishedStack) {
    GpuHandOff handOff([] {
        return std::make_unique<tarnwick::GpuDeviceContext>(
            std::nullopt, tarnwick::DeviceChoiceOptions{.AllowProcessorOpenCl = true});
    });
    // A factory that throws or returns null gives false here, so a machine without a driver skips
    // the test.
    if (!handOff.HasHardwareGpu()) {
        GTEST_SKIP() << "no OpenCL driver";
    }
    TempDir folder;
    const auto truth = testing::WriteSynthSession(
        folder.Path(), SynthSession{.Light = SynthLight{.Width = 192, .Height = 160, .Stars = 70}, .Frames = 3});
    std::vector<std::string> paths;
    for (const auto& file : truth["Files"]) {
        paths.push_back((folder.Path() / file["File"].get<std::string>()).string());
    }
    // Declared before the build-up because the report callback holds it by reference.
    std::vector<BuildUpStep> steps;
    const StackOptions options{.PreviewSize = 96};
    const FrameStacker::BuildUpCallback report = [&](const BuildUpStep& step) { steps.push_back(step); };
    GpuBuildUp buildUp(options, report);
    GpuFrameCallbacks callbacks{
        .OnReferenceReady = [&](const auto& planes, int width, int height, const auto& gains,
                                const auto& sky) { buildUp.OnReference(planes, width, height, gains, sky); },
        .OnFrameWarped = [&](const tarnwick::WarpedFrame& frame) { buildUp.OnWarped(frame); }};
    const auto result = handOff.Stack(paths, nullptr, options, {}, {}, callbacks);
    buildUp.Final(result, static_cast<int>(paths.size()));
    // Three frames plus the final step make 4; an assert, since a shorter list would be indexed
    // out of range below.
    ASSERT_EQ(steps.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(steps[i].Added, i + 1);
        EXPECT_FALSE(steps[i].Final);
    }
    EXPECT_TRUE(steps[3].Final);
    // The final step adds no frame, so the count stays at 3.
    EXPECT_EQ(steps[3].Added, 3);
    EXPECT_DOUBLE_EQ(steps[3].Exposure, 180) << "three frames of 60 s";
}

} // namespace
} // namespace halvorn
