#include "BothBackEnds.h"

#include "gpu/Stage5SlabIntegrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace tarnwick {
namespace {

constexpr float Missing = std::numeric_limits<float>::quiet_NaN();

class Stage5 : public BothBackEnds {
protected:
    std::vector<Accelerator*> Devices() {
        std::vector<Accelerator*> devices = {&Processor()};
        if (OpenCl() != nullptr) {
            devices.push_back(OpenCl());
        }
        return devices;
    }

    // One pixel seen by every frame, integrated on the device.
    static Stage5SlabIntegrator::Result OnePixel(Accelerator& device, const std::vector<float>& values,
                                                 const std::vector<float>& weights, OutlierRejectionMode mode,
                                                 double offset = 0, double noise = 0) {
        SlabScratchStore store(static_cast<int>(values.size()), 1, 1, 1, 1, nullptr);
        for (std::size_t j = 0; j < values.size(); ++j) {
            store.WriteAlignedFramePlane(static_cast<int>(j), 0, std::vector<float>{values[j]});
        }
        const std::vector<double> offsets = {offset};
        return Stage5SlabIntegrator(device).IntegrateAllSlabs(device.DefaultStream(), store, weights, offsets, noise,
                                                              2.5f, 2.0f, 3, mode);
    }
};

TEST_F(Stage5, CombinesOnePixelAsTheTableSays) {
    using Mode = OutlierRejectionMode;
    struct Case {
        const char* Name;
        std::vector<float> Values;
        std::vector<float> Weights;
        Mode RejectionMode;
        double Offset;
        float Expected;
        int Coverage;
        std::vector<std::int64_t> Rejected;
    };
    const std::vector<float> ones(5, 1.0f);
    const std::vector<Case> cases = {
        {"no rejection", {10, 11, 9, 10, 50}, ones, Mode::NoRejection, 0, 18, 5, {0, 0, 0, 0, 0}},
        {"winsorised", {10, 11, 9, 10, 50}, ones, Mode::WinsorizedSigmaClip, 0, 10, 5, {0, 0, 0, 0, 1}},
        {"leave one out", {10, 11, 9, 10, 50}, ones, Mode::LeaveOneOut, 0, 10, 5, {0, 0, 0, 0, 1}},
        {"two values, weighted, offset",
         {10, 11, Missing},
         {1, 2, 3},
         Mode::WinsorizedSigmaClip,
         5,
         15.6666667f,
         2,
         {0, 0, 0}},
        {"two values, leave one out", {10, 11, Missing}, {1, 2, 3}, Mode::LeaveOneOut, 5, 15.6666667f, 2, {0, 0, 0}},
        {"no spread: the sigma floor",
         {10, 10, 10, 100},
         {1, 1, 1, 1},
         Mode::WinsorizedSigmaClip,
         0,
         10,
         4,
         {0, 0, 0, 1}},
        {"weights 0, no rejection",
         {10, 11, 9, 10, 50},
         std::vector<float>(5, 0.0f),
         Mode::NoRejection,
         1,
         19,
         5,
         {0, 0, 0, 0, 0}},
        {"weights 0, leave one out",
         {10, 11, 9, 10, 50},
         std::vector<float>(5, 0.0f),
         Mode::LeaveOneOut,
         1,
         19,
         5,
         {0, 0, 0, 0, 0}},
    };
    for (Accelerator* device : Devices()) {
        for (const Case& c : cases) {
            const auto result = OnePixel(*device, c.Values, c.Weights, c.RejectionMode, c.Offset);
            EXPECT_NEAR(result.Planes[0][0], c.Expected, 1e-4) << c.Name << " on " << device->Info().Name;
            EXPECT_EQ(result.Coverage[0], c.Coverage) << c.Name;
            EXPECT_EQ(result.Rejected, c.Rejected) << c.Name;
        }
    }
}

TEST_F(Stage5, WinsorisedCentreStandsWhenNoValueHasWeight) {
    const auto result = OnePixel(Processor(), {10, 11, 9, 10, 50}, std::vector<float>(5, 0.0f),
                                 OutlierRejectionMode::WinsorizedSigmaClip);
    EXPECT_GT(result.Planes[0][0], 9.5f);
    EXPECT_LT(result.Planes[0][0], 11.0f) << "the outlier pulls the clamped centre only a little";
}

TEST_F(Stage5, MissingEverywhereAndCoverageLimit) {
    const auto none = OnePixel(Processor(), {Missing, Missing}, {1, 1}, OutlierRejectionMode::WinsorizedSigmaClip, 5);
    EXPECT_TRUE(std::isnan(none.Planes[0][0]));
    EXPECT_EQ(none.Coverage[0], 0);
    const auto many = OnePixel(Processor(), std::vector<float>(300, 7.0f), std::vector<float>(300, 1.0f),
                               OutlierRejectionMode::NoRejection);
    EXPECT_EQ(many.Coverage[0], 255);
    EXPECT_FLOAT_EQ(many.Planes[0][0], 7.0f);
}

// A store of 3 planes, 100 rows in slabs of 16 and 5 frames: 21 launches, the same stack from every tier, and each
// frame's rejections summed over the planes.
TEST_F(Stage5, EveryTierGivesTheSameStack) {
    constexpr int width = 9;
    constexpr int height = 100;
    constexpr int frames = 5;
    std::mt19937 random(3);
    std::normal_distribution<float> noise(100, 2);
    std::vector<std::vector<std::vector<float>>> planes(frames);
    for (int f = 0; f < frames; ++f) {
        for (int p = 0; p < 3; ++p) {
            std::vector<float> plane(static_cast<std::size_t>(width) * height);
            for (auto& value : plane) {
                value = noise(random);
            }
            if (f == 4) {
                plane[3] = 1000; // a hot spot in the last frame, every plane
            }
            planes[f].push_back(plane);
        }
    }
    const std::vector<float> weights = {1, 0.5f, 2, 1, 1};
    const std::vector<double> offsets = {10, 20, 30};
    for (Accelerator* device : Devices()) {
        std::vector<Stage5SlabIntegrator::Result> results;
        const auto source = device->AllocateOf<float>(static_cast<std::size_t>(width) * height);
        std::vector<float> staging(static_cast<std::size_t>(width) * height);
        for (const auto& [hostLimit, deviceBudget] :
             {std::pair<std::uint64_t, std::uint64_t>{1ULL << 30, 0}, {0, 0}, {0, 1ULL << 30}}) {
            SlabScratchStore store(frames, 3, width, height, 16, device, hostLimit, deviceBudget);
            for (int f = 0; f < frames; ++f) {
                for (int p = 0; p < 3; ++p) {
                    device->DefaultStream().Upload<float>(planes[f][p], source.View());
                    store.WriteAlignedFramePlaneFromGpu(device->DefaultStream(), f, p, source.View(), staging);
                }
            }
            const std::uint64_t launches = device->Counters().Launches;
            results.push_back(Stage5SlabIntegrator(*device).IntegrateAllSlabs(
                device->DefaultStream(), store, weights, offsets, 2.0, 2.5f, 2.0f, 3,
                OutlierRejectionMode::WinsorizedSigmaClip));
            EXPECT_EQ(device->Counters().Launches - launches, 21u) << store.StorageTierDescription();
        }
        for (std::size_t i = 1; i < results.size(); ++i) {
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(results[i].Planes[p], results[0].Planes[p]) << "tier " << i << " plane " << p;
            }
            EXPECT_EQ(results[i].Coverage, results[0].Coverage);
            EXPECT_EQ(results[i].Rejected, results[0].Rejected);
        }
        EXPECT_GE(results[0].Rejected[4], 3) << "the hot spot is rejected in each of the three planes";
        EXPECT_NEAR(results[0].Planes[1][3], 120, 5) << "the plane's offset is added back";
    }
}

// In the file tier stage 5 holds one slab on the device and one frame's block of it in pinned host memory: 10 and
// 30 frames in slabs of the same size need the same memory, but for a weight and a counter per frame.
TEST_F(Stage5, FileTierHoldsOneSlabAndOneBlockWhateverTheFrameCount) {
    constexpr int width = 64;
    constexpr int height = 96;
    constexpr std::int64_t floatBytes = sizeof(float);
    for (const auto& [frames, rows] : {std::pair{10, 48}, std::pair{30, 16}}) {
        std::unique_ptr<Accelerator> device;
        for (const auto& info : s_context->Devices()) {
            if (info.Kind == AcceleratorKind::Cpu && !device) {
                device = s_context->Open(info);
            }
        }
        SlabScratchStore store(frames, 1, width, height, rows, device.get(), 0, 0);
        ASSERT_EQ(store.StorageTier(), SlabScratchStore::Tier::File);
        for (int f = 0; f < frames; ++f) {
            store.WriteAlignedFramePlane(f, 0, std::vector<float>(width * height, static_cast<float>(f)));
        }
        const std::vector<float> weights(frames, 1.0f);
        const auto result = Stage5SlabIntegrator(*device).IntegrateAllSlabs(
            device->DefaultStream(), store, weights, {}, 1.0, 2.5f, 2.0f, 3, OutlierRejectionMode::WinsorizedSigmaClip);
        EXPECT_FLOAT_EQ(result.Planes[0][0], (frames - 1) / 2.0f);

        const CounterSnapshot counters = device->Counters();
        const std::int64_t block = std::int64_t{rows} * width;
        const std::int64_t slab = block * frames * floatBytes;
        // The slab's upload, the slab's output and coverage, a weight and a rejection counter per frame.
        EXPECT_EQ(counters.PeakLiveBytes, slab + block * (floatBytes + 1) + 2 * frames * 4) << frames << " frames";
        EXPECT_EQ(counters.PeakPinnedBytes, block * floatBytes) << frames << " frames";
        EXPECT_EQ(counters.LiveBytes, 0);
        EXPECT_EQ(counters.LivePinnedBytes, 0);
    }
}

TEST_F(Stage5, RemovesATrailCrossingOneOfThirtyFrames) {
    constexpr int side = 40;
    constexpr int frames = 30;
    std::mt19937 random(5);
    std::normal_distribution<float> noise(100, 3);
    SlabScratchStore store(frames, 1, side, side, 16, nullptr);
    for (int f = 0; f < frames; ++f) {
        std::vector<float> plane(static_cast<std::size_t>(side) * side);
        for (auto& value : plane) {
            value = noise(random);
        }
        if (f == 7) {
            for (int i = 0; i < side; ++i) {
                plane[static_cast<std::size_t>(i) * side + i] += 400;
            }
        }
        store.WriteAlignedFramePlane(f, 0, plane);
    }
    const std::vector<float> weights(frames, 1.0f);
    const auto result = Stage5SlabIntegrator(Processor())
                            .IntegrateAllSlabs(Processor().DefaultStream(), store, weights, std::vector<double>{}, 3.0,
                                               2.5f, 2.0f, 3, OutlierRejectionMode::WinsorizedSigmaClip);
    for (int i = 0; i < side; ++i) {
        EXPECT_NEAR(result.Planes[0][static_cast<std::size_t>(i) * side + i], 100, 2.5) << "on the trail at " << i;
    }
    EXPECT_GE(result.Rejected[7], side);
}

} // namespace
} // namespace tarnwick
