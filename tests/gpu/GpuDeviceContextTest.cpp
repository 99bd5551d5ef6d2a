#include "gpu/GpuDeviceContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tarnwick {
namespace {

constexpr std::uint64_t GiB = 1024ULL * 1024 * 1024;

TEST(GpuDeviceContext, SlabRowsFollowTheMemoryBudget) {
    struct Case {
        std::uint64_t Memory;
        int Width;
        int Height;
        int Frames;
        int Rows;
    };
    const Case cases[] = {
        {GiB, 6000, 4000, 100, 144},      // 375,809,638 / 2,400,000 = 156, down to a multiple of 16
        {GiB, 9000, 6000, 1000, 16},      // 10 rows fit, raised to 16
        {GiB, 6000, 10, 100, 10},         // never more than the frame's height
        {24 * GiB, 6000, 4000, 100, 880}, // the budget is capped at 2 GiB
        {0, 6000, 4000, 100, 96},         // and raised to at least 256 MiB: 111 rows, down to 96
        {GiB, 6000, 20000, 0, 15648},     // no frames counts as one: 375,809,638 / 24,000 = 15,658
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GpuDeviceContext::ComputeOptimalSlabRows(c.Memory, c.Width, c.Height, c.Frames, 0.35), c.Rows)
            << c.Memory << " " << c.Width << " " << c.Frames;
    }
}

TEST(GpuDeviceContext, SlabsFitOneAllocationAndThirtyTwoBitCounts) {
    struct Case {
        int Rows;
        int Width;
        int Frames;
        std::uint64_t Largest;
        int Fitted;
    };
    const Case cases[] = {
        {880, 6000, 100, 0, 880},          // 2.1 GB: within the 32-bit count
        {4000, 6000, 100, 0, 3579},        // 2^31 - 1 values hold 3,579 rows of 100 frames
        {4000, 6000, 100, 80 * GiB, 3579}, // a card's large allocations do not lift the count's limit
        {880, 6000, 100, GiB, 447},        // the allocation is the tighter bound
        {880, 6000, 100, 1, 1},            // never below one row
        {16, 9000, 300000, 0, 1},          // one row of every frame is the least
        {-3, 6000, 0, 0, 1},               // nonsense asks for one row, no frames count as one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GpuDeviceContext::FitSlabRows(c.Rows, c.Width, c.Frames, c.Largest), c.Fitted)
            << c.Rows << " " << c.Width << " " << c.Frames << " " << c.Largest;
    }
}

TEST(GpuDeviceContext, NotANumberFractionGivesTheSmallestBudget) {
    EXPECT_EQ(GpuDeviceContext::ComputeOptimalSlabRows(GiB, 6000, 4000, 100, std::nan("")), 96);
}

TEST(GpuDeviceContext, RequestedProcessorGetsTheBackEndWithTwoWorkingStreams) {
    const GpuDeviceContext context(AcceleratorKind::Cpu, {});
    EXPECT_EQ(context.Accelerator().Info().Kind, AcceleratorKind::Cpu);
    const auto buffer = context.Accelerator().AllocateOf<float>(4);
    for (int stream = 0; stream < GpuDeviceContext::StreamCount; ++stream) {
        context.Streams(stream).Launch("VerifyKernel", LaunchExtent::Linear(4), {buffer.View()});
        EXPECT_EQ(context.Streams(stream).Read<float>(buffer.View()), (std::vector<float>{0, 2, 4, 6}));
    }
    EXPECT_EQ(context.ComputeOptimalSlabRows(6000, 10, 100, 0.35), 10);
}

} // namespace
} // namespace tarnwick
