/*
 * Runs the same kernels, copies and fills on the processor back end and on PoCL and requires
 * identical bits, then checks the counters and errors of each. The fixture opens one accelerator
 * per kind for the suite and the tests share them, so counters and default streams carry over from
 * test to test. ExpectSameBits calls a function on both accelerators and compares the float
 * vectors it returns; such a function queues its work, synchronizes and then reads back. Without
 * an OpenCL device that comparison is skipped, while checks on the processor alone still run.
 */
#include "gpu/ComputeContext.h"
#include "gpu/ComputeException.h"
#include "gpu/VerifyAccelerator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace tarnwick {
namespace {

constexpr std::size_t SumGroupSize = 256;
// Samples covered by one sum, not the work-group size: a group of 256 work items handles a run of
// up to 4,096 samples.
constexpr std::size_t SumRunSamples = 4096;

// Both back ends, opened once for the whole program: a PoCL build of the kernels takes about a second. The OpenCL
// one is null on a machine without an OpenCL driver.
class ComputeLayer : public ::testing::Test {
protected:
    // The first device listed of each kind is opened and later ones of that kind are ignored. The
    // tests use s_processor without a null check, so the list has to hold a Cpu device.
    static void SetUpTestSuite() {
        s_context = std::make_unique<ComputeContext>();
        for (const auto& device : s_context->Devices()) {
            if (device.Kind == AcceleratorKind::OpenCl && !s_openCl) {
                s_openCl = s_context->Open(device);
            } else if (device.Kind == AcceleratorKind::Cpu && !s_processor) {
                s_processor = s_context->Open(device);
            }
        }
    }

    // Released in the reverse of the opening order, so that no accelerator outlives the context
    // that opened it.
    static void TearDownTestSuite() {
        s_openCl.reset();
        s_processor.reset();
        s_context.reset();
    }

    // The accelerators to run a check on: the processor back end, and PoCL when there is one.
    static std::vector<Accelerator*> Accelerators() {
        std::vector<Accelerator*> accelerators{s_processor.get()};
        if (s_openCl) {
            accelerators.push_back(s_openCl.get());
        }
        return accelerators;
    }

    // Runs a check on both back ends and requires identical bits; skips when OpenCL is missing.
    template <class Run> void ExpectSameBits(Run run) {
        // GTEST_SKIP returns from this helper only. The test is marked as skipped, but the
        // statements after the call in the test body still run, so they must not need OpenCL.
        if (!s_openCl) {
            GTEST_SKIP() << "no OpenCL device";
        }
        const auto onProcessor = run(*s_processor);
        const auto onOpenCl = run(*s_openCl);
        ASSERT_EQ(onProcessor.size(), onOpenCl.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < onProcessor.size(); ++i) {
            // Compared as bit patterns because NaN never equals itself as a float, and because +0
            // and -0 would pass as equal. Differences are counted, so a broken kernel gives one
            // failure rather than thousands.
            differing += std::bit_cast<std::uint32_t>(onProcessor[i]) != std::bit_cast<std::uint32_t>(onOpenCl[i]);
        }
        EXPECT_EQ(differing, 0U);
    }

    static std::unique_ptr<ComputeContext> s_context;
    static std::unique_ptr<Accelerator> s_openCl;
    static std::unique_ptr<Accelerator> s_processor;
};

std::unique_ptr<ComputeContext> ComputeLayer::s_context;
std::unique_ptr<Accelerator> ComputeLayer::s_openCl;
std::unique_ptr<Accelerator> ComputeLayer::s_processor;

// Samples of many magnitudes with a few holes (NaN) and infinities.
std::vector<float> Samples(std::size_t count, unsigned seed) {
    // A fixed seed gives both back ends, and the host check, the same input. The count must be at
    // least 4, since index 3 is written below without a check.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::vector<float> samples(count);
    for (auto& sample : samples) {
        sample = std::ldexp(mantissa(random), exponent(random));
    }
    // Holes fall at 7, 104, 201 and so on, so index 3, which gets the infinity, is never one of
    // them.
    for (std::size_t i = 7; i < count; i += 97) {
        samples[i] = std::numeric_limits<float>::quiet_NaN();
    }
    samples[3] = std::numeric_limits<float>::infinity();
    return samples;
}

// Scales the first count samples on the device and returns the whole plane, so a caller can also
// see whether the samples past count were left alone.
std::vector<float> ScaleOffset(Accelerator& accelerator, const std::vector<float>& samples, std::size_t count) {
    auto& stream = accelerator.DefaultStream();
    const auto plane = accelerator.AllocateOf<float>(samples.size());
    stream.Upload(std::span<const float>(samples), plane.View());
    // Rounded up to whole groups: 100,000 samples need 391 groups, which launch 100,096 work
    // items. That is more than the 100,003 samples in the buffer, so the kernel itself has to stop
    // at count.
    const std::size_t groups = (count + SumGroupSize - 1) / SumGroupSize;
    stream.Launch("ScaleOffsetPlane", LaunchExtent::Linear(groups * SumGroupSize),
                  {plane.View(), static_cast<std::uint32_t>(count), 1.2345678f, -3.3f});
    stream.Synchronize();
    return stream.Read<float>(plane.View());
}

// Covers the accelerators that the suite opened, at most one of each kind.
TEST_F(ComputeLayer, EveryDeviceListedPassesVerification) {
    for (auto* accelerator : Accelerators()) {
        EXPECT_NO_THROW(VerifyAccelerator(*accelerator)) << accelerator->Info().Name;
    }
}

TEST_F(ComputeLayer, ScaleOffsetIsTheSameOnBothBackEndsAndOnTheHost) {
    const auto samples = Samples(100'003, 1);
    // The last three samples lie past count and must come back unchanged.
    const std::size_t count = samples.size() - 3;
    ExpectSameBits([&](Accelerator& accelerator) { return ScaleOffset(accelerator, samples, count); });
    const auto result = ScaleOffset(*s_processor, samples, count);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The product is rounded before the sum. A fused multiply-add on one side alone rounds
        // once and can change the last bit, which this comparison would report.
        const float expected = i < count ? samples[i] * 1.2345678f + -3.3f : samples[i];
        ASSERT_EQ(std::bit_cast<std::uint32_t>(result[i]), std::bit_cast<std::uint32_t>(expected)) << i;
    }
}

TEST_F(ComputeLayer, GroupSumsAreTheSameOnBothBackEnds) {
    const auto samples = Samples(10'000, 2);
    // 10,000 samples give (10,000 + 4,095) / 4,096 = 3 sums, the last over the remaining 1,808
    // samples.
    const std::size_t groups = (samples.size() + SumRunSamples - 1) / SumRunSamples;
    const auto run = [&](Accelerator& accelerator) {
        auto& stream = accelerator.DefaultStream();
        const auto plane = accelerator.AllocateOf<float>(samples.size());
        const auto sums = accelerator.AllocateOf<float>(groups);
        const auto counts = accelerator.AllocateOf<std::uint32_t>(groups);
        stream.Upload(std::span<const float>(samples), plane.View());
        stream.Launch("SumPlaneGroups", LaunchExtent::LinearGroups(groups, SumGroupSize),
                      {plane.View(), static_cast<std::uint32_t>(samples.size()), sums.View(), counts.View()});
        stream.Synchronize();
        // The counts are appended to the sums as floats so that one vector carries both through
        // ExpectSameBits: entries 0 to 2 are sums, 3 to 5 counts. A count is at most 4,096, which
        // a float holds exactly.
        auto result = stream.Read<float>(sums.View());
        for (const auto count : stream.Read<std::uint32_t>(counts.View())) {
            result.push_back(static_cast<float>(count));
        }
        return result;
    };
    ExpectSameBits(run);
    // The counts leave out the holes: every 97th sample from the 7th is NaN; the infinity counts.
    const auto result = run(*s_processor);
    float held = 0;
    for (std::size_t i = 0; i < groups; ++i) {
        held += result[groups + i];
    }
    // Rounding up gives (10,000 - 7 + 96) / 97 = 104 holes, the last at index 9,998, which leaves
    // 9,896 samples counted.
    EXPECT_EQ(held, samples.size() - (samples.size() - 7 + 96) / 97);
    // The infinity at index 3 lies in the first run. No negative infinity is there to turn the sum
    // into NaN.
    EXPECT_TRUE(std::isinf(result[0]));
}

TEST_F(ComputeLayer, ViewsCopiesAndFillsAddressTheirOwnRange) {
    const auto samples = Samples(1024, 3);
    ExpectSameBits([&](Accelerator& accelerator) {
        auto& stream = accelerator.DefaultStream();
        const auto plane = accelerator.AllocateOf<float>(samples.size());
        const auto copy = accelerator.AllocateOf<float>(samples.size());
        stream.Upload(std::span<const float>(samples), plane.View());
        // The second half is scaled through a view that starts inside the buffer.
        const auto half = plane.View(512 * sizeof(float), 512 * sizeof(float));
        // Work items count from the start of the view, so items 0 to 511 change samples 512 to
        // 1,023 of the plane.
        stream.Launch("ScaleOffsetPlane", LaunchExtent::Linear(512), {half, 512U, 2.0f, 0.0f});
        // Has to come before the copy, which it would otherwise wipe. It also gives the 768 floats
        // that the copy does not touch a known value, so that they can be compared.
        stream.Fill(copy.View(), std::byte{0});
        // View takes a byte offset and a byte length: the first 256 floats, which the launch left
        // unscaled, land at floats 256 to 511 of the copy.
        stream.CopyOnDevice(plane.View(0, 256 * sizeof(float)), copy.View(256 * sizeof(float), 256 * sizeof(float)));
        stream.Synchronize();
        auto result = stream.Read<float>(plane.View());
        const auto copied = stream.Read<float>(copy.View());
        result.insert(result.end(), copied.begin(), copied.end());
        return result;
    });
    // The buffer holds 16 bytes and the view would end at 8 + 9 = 17, one byte too far.
    EXPECT_THROW((void)s_processor->AllocateOf<float>(4).View(8, 9), std::out_of_range);
}

TEST_F(ComputeLayer, AsynchronousCopiesFromPinnedMemoryArriveBySynchronisation) {
    const auto samples = Samples(4096, 4);
    ExpectSameBits([&](Accelerator& accelerator) {
        auto stream = accelerator.CreateStream();
        // One float of extra room lets the samples start at byte 4, so a copy that ignored its
        // source offset would deliver shifted data.
        const auto pinned = accelerator.AllocatePinned((samples.size() + 1) * sizeof(float));
        std::memcpy(pinned->Bytes().data() + sizeof(float), samples.data(), samples.size() * sizeof(float));
        const auto plane = accelerator.AllocateOf<float>(samples.size());
        // The copy may still be running when this returns, so the pinned memory has to stay alive
        // and unchanged until Synchronize.
        stream->CopyToDeviceAsync(*pinned, sizeof(float), plane.View());
        stream->Synchronize();
        return stream->Read<float>(plane.View());
    });
    const auto pinned = s_processor->AllocatePinned(16);
    const auto plane = s_processor->AllocateOf<float>(4);
    // Offset 4 plus the 16 bytes of the target need 20 bytes, but the pinned buffer has 16.
    EXPECT_THROW(s_processor->DefaultStream().CopyToDeviceAsync(*pinned, 4, plane.View()), ComputeException);
}

TEST_F(ComputeLayer, CountersFollowCopiesLaunchesAndAllocations) {
    for (auto* accelerator : Accelerators()) {
        auto& stream = accelerator->DefaultStream();
        // A snapshot to subtract from, because earlier tests have already used these shared
        // accelerators.
        const auto before = accelerator->Counters();
        {
            const auto plane = accelerator->AllocateOf<float>(1000);
            EXPECT_EQ(accelerator->Counters().LiveAllocations, before.LiveAllocations + 1);
            EXPECT_EQ(accelerator->Counters().LiveBytes, before.LiveBytes + 4000);
            const std::vector<float> host(1000, 1.0f);
            stream.Upload(std::span<const float>(host), plane.View());
            stream.Launch("ScaleOffsetPlane", LaunchExtent::Linear(1000), {plane.View(), 1000U, 1.0f, 1.0f});
            (void)stream.Read<float>(plane.View(0, 400));
        }
        // The plane went out of scope with the block above, so the live counts are back at their
        // start while the running totals keep the work.
        const auto after = accelerator->Counters();
        EXPECT_EQ(after.BytesToDevice - before.BytesToDevice, 4000U);
        EXPECT_EQ(after.BytesToHost - before.BytesToHost, 400U);
        EXPECT_EQ(after.Launches - before.Launches, 1U);
        EXPECT_EQ(after.Allocations - before.Allocations, 1U);
        EXPECT_EQ(after.LiveAllocations, before.LiveAllocations);
        EXPECT_EQ(after.LiveBytes, before.LiveBytes);
        // Only a lower bound, since an earlier test may have set a higher peak.
        EXPECT_GE(after.PeakLiveBytes, before.LiveBytes + 4000);
        // A restart forgets the larger buffer that came and went: the next peak is this work's own.
        accelerator->RestartPeakCounts();
        { const auto small = accelerator->AllocateOf<float>(10); }
        // Exact after the restart: ten floats are 40 bytes on top of what was already live.
        EXPECT_EQ(accelerator->Counters().PeakLiveBytes, after.LiveBytes + 40);
    }
}

TEST_F(ComputeLayer, FailuresAreErrorsWithTheirCause) {
    for (auto* accelerator : Accelerators()) {
        const auto& name = accelerator->Info().Name;
        // One byte over the limit that the device itself reports, so the request must fail
        // whatever the size of the machine.
        const auto tooLarge = accelerator->Info().MaxAllocationBytes + 1;
        EXPECT_THAT([&] { (void)accelerator->Allocate(tooLarge); },
                    ::testing::ThrowsMessage<ComputeException>(::testing::HasSubstr("Out of")))
            << name;
        auto& stream = accelerator->DefaultStream();
        EXPECT_THAT(
            [&] { stream.Launch("NoSuchKernel", LaunchExtent::Linear(4), {}); },
            ::testing::ThrowsMessage<ComputeException>(::testing::StrEq("There is no kernel named NoSuchKernel")))
            << name;
        const auto plane = accelerator->AllocateOf<float>(4);
        // One argument short: the kernel takes a plane, a count, a factor and an offset.
        EXPECT_THROW(stream.Launch("ScaleOffsetPlane", LaunchExtent::Linear(4), {plane.View(), 4U, 1.0f}),
                     ComputeException)
            << name;
        // The count of arguments is right here, but 1.0 is a double where the kernel takes a
        // float; it must be refused, not converted.
        EXPECT_THROW(stream.Launch("ScaleOffsetPlane", LaunchExtent::Linear(4), {plane.View(), 4U, 1.0, 1.0f}),
                     ComputeException)
            << name;
        // Five floats are 20 bytes against a view of 16; an upload has to match its target.
        const std::vector<float> wrongSize(5);
        EXPECT_THROW(stream.Upload(std::span<const float>(wrongSize), plane.View()), ComputeException) << name;
    }
}

} // namespace
} // namespace tarnwick
