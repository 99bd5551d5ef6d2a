/*
 * Checks how stacks of aligned frames are combined into one image, with outliers rejected pixel by
 * pixel. Frames are written plane by plane into a SlabScratchStore, IntegrateAllSlabs works
 * through it slab by slab, and the result carries the planes, the coverage and the rejections per
 * frame. Expected values come from small hand-worked tables, from known signals such as a trail,
 * or from IntegratePixel, which repeats the arithmetic for one pixel on the host. Other tests
 * compare storage tiers with one another and count launches and peak memory.
 */
#include "BothBackEnds.h"

#include "gpu/Stage5SlabIntegrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace tarnwick {
namespace {

// Marks a frame that has no value at a pixel. NaN compares unequal to itself, so it has to be
// found with std::isnan and never with an equality check.
constexpr float Missing = std::numeric_limits<float>::quiet_NaN();
// The stack's own clipping: winsorised, 2.5 sigmas low and 2 high, three passes.
constexpr Stage5SlabIntegrator::Clipping Winsorised{
    .Mode = OutlierRejectionMode::WinsorizedSigmaClip, .KappaLow = 2.5f, .KappaHigh = 2.0f, .Iterations = 3};

// One pixel's stack worked out value by value in the kernel's float arithmetic, as the integration is defined: the
// yardstick for slabs where neighbouring pixels take different paths (missing values, rejections, too few values).
struct PixelOutcome {
    // Value is NaN when no frame covers the pixel. Coverage counts the values present, rejected
    // ones included, and stops at 255. Rejected has an entry per frame, 0 or 1, so that pixels can
    // be summed frame by frame.
    float Value;
    int Coverage;
    std::vector<std::int64_t> Rejected;
};

// Mode 1 is the winsorised clip, mode 2 leaves one out, and any other number means no rejection.
// The first pass gathers sums and extremes, mode 1 then settles a centre and a sigma, and the last
// pass tests each value and averages those accepted. Results are compared with the device's for
// exact equality, so the order of the operations matters: regrouping a sum or a product can change
// its last bit.
PixelOutcome IntegratePixel(const std::vector<float>& values, const std::vector<float>& weights, int kernelMode,
                            float kappaLow, float kappaHigh, float sigmaFloor, int iterations) {
    const int frames = static_cast<int>(values.size());
    PixelOutcome outcome{0, 0, std::vector<std::int64_t>(values.size(), 0)};
    int c = 0;
    float sumW = 0, sumWV = 0, sumWV2 = 0, m = 0, squares = 0;
    int lowest = -1, highest = -1;
    for (int j = 0; j < frames; ++j) {
        const float v = values[j];
        if (std::isnan(v)) {
            continue;
        }
        const float w = weights[j];
        ++c;
        sumW += w;
        sumWV += w * v;
        sumWV2 += w * v * v;
        // A running mean and sum of squared deviations, both without weights. The product needs
        // the mean from before and from after this value, hence the saved copy.
        const float previous = m;
        m += (v - previous) / static_cast<float>(c);
        squares += (v - previous) * (v - m);
        // The strict comparisons keep the first of equal values. When all values are equal, both
        // indices name the same frame and the trimming below drops one value instead of two.
        lowest = lowest < 0 || v < values[lowest] ? j : lowest;
        highest = highest < 0 || v > values[highest] ? j : highest;
    }
    outcome.Coverage = std::min(c, 255);
    if (c == 0) {
        outcome.Value = Missing;
        return outcome;
    }
    // With no weight at all the weighted mean would be 0 / 0, so the plain mean stands in.
    const float mean = sumW > 0 ? sumWV / sumW : m;
    // Rejection needs at least four values. With fewer, an outlier stays in the mean: 10 and 11
    // with weights 1 and 2 give 32 / 3 = 10.667.
    if ((kernelMode != 1 && kernelMode != 2) || c < 4) {
        outcome.Value = mean;
        return outcome;
    }
    const float others = static_cast<float>(c - 1);
    float kept = 0, keptWeight = 0;
    float centre = m;
    float sigma = 0;
    if (kernelMode == 1) {
        int trimmed = 0;
        float mu = 0, trimmedSquares = 0;
        // The first estimate leaves out the lowest and the highest value, so a single outlier
        // cannot widen the limits meant to catch it. For 10, 11, 9, 10, 50 it uses 10, 11, 10: a
        // mean of 10.333 and a squared sum of 0.667.
        for (int j = 0; j < frames; ++j) {
            if (std::isnan(values[j]) || j == lowest || j == highest) {
                continue;
            }
            ++trimmed;
            const float previous = mu;
            mu += (values[j] - previous) / static_cast<float>(trimmed);
            trimmedSquares += (values[j] - previous) * (values[j] - mu);
        }
        // The trimmed squares are scaled up and divided by the full count less one, not the
        // trimmed count. In the example that is sqrt(0.667 * 1.82 / 4), about 0.55.
        sigma = std::sqrt((trimmed >= 2 ? trimmedSquares * 1.82f : squares) /
                          static_cast<float>(std::max(1, std::max(trimmed, c) - 1)));
        // Without the floor, values that agree exactly would give a sigma of 0 and limits that
        // reject the smallest deviation.
        sigma = std::max(sigma, sigmaFloor);
        centre = trimmed >= 2 ? mu : m;
        // Each pass clamps the original values to the current limits, not the values clamped
        // before, so the limits can widen again. In the example 50 is clamped to about 11.4, 12.2
        // and 12.9 in turn, and the centre ends near 10.57 with a sigma near 1.46.
        for (int iteration = 0; iteration < iterations; ++iteration) {
            const float lo = centre - kappaLow * sigma;
            const float hi = centre + kappaHigh * sigma;
            int n = 0;
            float clampedMean = 0, sum = 0;
            for (const float v : values) {
                if (std::isnan(v)) {
                    continue;
                }
                const float clamped = std::min(std::max(v, lo), hi);
                ++n;
                const float previous = clampedMean;
                clampedMean += (clamped - previous) / static_cast<float>(n);
                sum += (clamped - previous) * (clamped - clampedMean);
            }
            centre = clampedMean;
            sigma = std::max(std::sqrt(sum / static_cast<float>(std::max(1, n - 1))), sigmaFloor);
        }
    }
    for (int j = 0; j < frames; ++j) {
        const float v = values[j];
        const float w = weights[j];
        if (std::isnan(v)) {
            continue;
        }
        const float rest = sumW - w;
        bool accepted = true;
        if (kernelMode == 1) {
            // The average weight of the other values over this one's. A value of half their weight
            // gets h = 2 and a wider band, while a heavier one is held at 1 by the max below. A
            // value without weight, or alone in having any, is judged with 1, which avoids
            // dividing by zero.
            const float h = rest > 0 && w > 0 ? rest / (others * w) : 1.0f;
            const float band = std::sqrt(std::max(h, 1.0f) + 1.0f / others) * sigma;
            // Both limits are inclusive, so a value exactly on one is kept. In the example the
            // band is about 1.63 and the upper limit about 13.8: 50 goes, and the four others
            // average 10.
            accepted = centre - kappaLow * band <= v && v <= centre + kappaHigh * band;
        } else if (rest > 0) {
            const float mu = (sumWV - w * v) / rest;
            const float variance = (sumWV2 - w * v * v) / rest - mu * mu;
            // Rounding in the subtraction can push a tiny variance below zero, so the root is
            // taken only of a positive one. For 50 in the example the others have a mean of 10 and
            // a variance of 0.5, and 0.5 * 4 / 3 gives g of about 0.82, so 50 is far outside.
            const float g = std::max(
                variance > 0 ? std::sqrt(variance * others / static_cast<float>(c - 2)) : 0.0f, sigmaFloor);
            // For a weight of 0 the quotient is infinite and so is the band as long as g is
            // positive: such a value is accepted here, whereas mode 1 can reject it.
            const float band = g * std::sqrt(std::max(rest / (w * others), 1.0f) + 1.0f / others);
            accepted = -kappaLow * band <= v - mu && v - mu <= kappaHigh * band;
        }
        if (accepted) {
            kept += w * v;
            keptWeight += w;
        } else {
            ++outcome.Rejected[j];
        }
    }
    // No accepted value may have weight, either because all weights are 0 or because the weighted
    // values were rejected. Mode 1 then gives its clamped centre and mode 2 the mean from the
    // first pass.
    outcome.Value = keptWeight > 0 ? kept / keptWeight : kernelMode == 1 ? centre : mean;
    return outcome;
}

class Stage5 : public BothBackEnds {
protected:
    // The processor always comes first and OpenCL joins it where present, so loops over this list
    // still test something on a machine without OpenCL.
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
        // A frame is a single pixel here: one plane, 1 by 1, in slabs of one row, with as many
        // frames as there are values.
        SlabScratchStore store(static_cast<int>(values.size()), 1, 1, 1, 1, nullptr);
        for (std::size_t j = 0; j < values.size(); ++j) {
            store.WriteAlignedFramePlane(static_cast<int>(j), 0, std::vector<float>{values[j]});
        }
        const std::vector<double> offsets = {offset};
        return Stage5SlabIntegrator(device).IntegrateAllSlabs(device.DefaultStream(), store, weights, offsets, noise,
                                                              {.Mode = mode,
                                                               .KappaLow = Winsorised.KappaLow,
                                                               .KappaHigh = Winsorised.KappaHigh,
                                                               .Iterations = Winsorised.Iterations});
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
    // Expected values include the offset, which is added after combining. Without rejection 90 / 5
    // = 18. The weighted pair gives 32 / 3 + 5 = 15.667, and the weight 3 of the missing frame
    // does not count. With all weights 0 the plain mean 18 and the offset 1 make 19. In the case
    // without spread, the values left after trimming are both 10, so only the floor sets the band
    // and 100 is rejected.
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

// Traced through IntegratePixel, the centre ends near 10.57. The plain mean would be 18 and fail
// the upper limit, so this tells the two fallbacks apart.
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
    // 300 frames cover the pixel, yet the count stops at 255. The value must still be 7, which
    // shows that the limit applies to the reported coverage and not to the averaging.
    const auto many = OnePixel(Processor(), std::vector<float>(300, 7.0f), std::vector<float>(300, 1.0f),
                               OutlierRejectionMode::NoRejection);
    EXPECT_EQ(many.Coverage[0], 255);
    EXPECT_FLOAT_EQ(many.Planes[0][0], 7.0f);
}

// A store of 3 planes, 100 rows in slabs of 16 and 5 frames: 21 launches (one more in the host and file tiers, which
// fill their upload buffer once), the same stack from every tier, and each frame's rejections summed over the planes.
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
        // The pairs are a host limit and a device budget: a large host limit gives the host tier,
        // none of either the file tier, and a large device budget the device tier. The stack is 5
        // * 3 * 900 floats, 54,000 bytes, far below 1 << 30.
        for (const auto& [hostLimit, deviceBudget] :
             {std::pair<std::uint64_t, std::uint64_t>{1ULL << 30, 0}, {0, 0}, {0, 1ULL << 30}}) {
            SlabScratchStore store(frames, 3, width, height, 16, device, hostLimit, deviceBudget);
            for (int f = 0; f < frames; ++f) {
                for (int p = 0; p < 3; ++p) {
                    device->DefaultStream().Upload<float>(planes[f][p], source.View());
                    store.WriteAlignedFramePlaneFromGpu(device->DefaultStream(), f, p, source.View(), staging);
                }
            }
            // Read once the store is filled, so that only the integration is counted. 100 rows in
            // slabs of 16 make 7 slabs, the last of 4 rows, and 3 planes make 21 launches.
            const std::uint64_t launches = device->Counters().Launches;
            results.push_back(Stage5SlabIntegrator(*device).IntegrateAllSlabs(
                device->DefaultStream(), store, weights, offsets, 2.0, Winsorised));
            const bool onDevice = store.StorageTier() == SlabScratchStore::Tier::Device;
            EXPECT_EQ(device->Counters().Launches - launches, onDevice ? 21u : 22u) << store.StorageTierDescription();
        }
        // Compared exactly, not within a tolerance: where the slabs are stored must not change a
        // single bit of the result.
        for (std::size_t i = 1; i < results.size(); ++i) {
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(results[i].Planes[p], results[0].Planes[p]) << "tier " << i << " plane " << p;
            }
            EXPECT_EQ(results[i].Coverage, results[0].Coverage);
            EXPECT_EQ(results[i].Rejected, results[0].Rejected);
        }
        EXPECT_GE(results[0].Rejected[4], 3) << "the hot spot is rejected in each of the three planes";
        // Pixel 3 of plane 1 has noise around 100 and an offset of 20. Had the hot spot of 1000
        // stayed in, the mean would be far above the 5 allowed.
        EXPECT_NEAR(results[0].Planes[1][3], 120, 5) << "the plane's offset is added back";
    }
}

// In the file tier stage 5 holds one slab on the device and one frame's block of it in pinned host memory: 10 and
// 30 frames in slabs of the same size need the same memory, but for a weight and a counter per frame.
TEST_F(Stage5, FileTierHoldsOneSlabAndOneBlockWhateverTheFrameCount) {
    constexpr int width = 64;
    constexpr int height = 96;
    constexpr std::int64_t floatBytes = sizeof(float);
    // Both pairs put 480 frame rows into a slab, so the upload takes 480 * 64 * 4 = 122,880 bytes
    // either way. The 96 rows make 2 slabs in the first case and 6 in the second.
    for (const auto& [frames, rows] : {std::pair{10, 48}, std::pair{30, 16}}) {
        // A device opened for this case alone, because peak counters on the shared processor could
        // include what other tests allocated. It is declared before the store, which holds a
        // pointer to it, and so is destroyed after it.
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
            device->DefaultStream(), store, weights, {}, 1.0, Winsorised);
        // Frame f holds the value f everywhere, so the mean is 4.5 for 10 frames and 14.5 for 30.
        // The values are spread evenly and stay inside the limits: with 10 frames sigma is about
        // 3, which puts the upper limit above 10 while the largest value is 9.
        EXPECT_FLOAT_EQ(result.Planes[0][0], (frames - 1) / 2.0f);

        const CounterSnapshot counters = device->Counters();
        const std::int64_t block = std::int64_t{rows} * width;
        const std::int64_t slab = block * frames * floatBytes;
        // The slab's upload, the slab's output and coverage, a weight and a rejection counter per frame.
        EXPECT_EQ(counters.PeakLiveBytes, slab + block * (floatBytes + 1) + 2 * frames * 4) << frames << " frames";
        EXPECT_EQ(counters.PeakPinnedBytes, block * floatBytes) << frames << " frames";
        // The store still exists at this point, so the integrator itself must have released all it
        // allocated.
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
        // The trail runs down the diagonal, one pixel in every row, and so passes through all
        // three slabs of 16, 16 and 8 rows.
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
                                               Winsorised);
    for (int i = 0; i < side; ++i) {
        // Left in, the trail would raise the mean by 400 / 30, about 13.3. With it removed, the
        // noise of the mean is about 3 / sqrt(29) = 0.56, well within 2.5.
        EXPECT_NEAR(result.Planes[0][static_cast<std::size_t>(i) * side + i], 100, 2.5) << "on the trail at " << i;
    }
    // A lower limit only, since ordinary noise in frame 7 may be rejected at other pixels too.
    EXPECT_GE(result.Rejected[7], side);
}

// Slabs whose widths leave a thread part of its pixels, with missing values, outliers, frames of no weight and pixels
// of fewer than four values side by side: every pixel as worked out alone, on both back ends, in every mode.
TEST_F(Stage5, EveryPixelOfASlabAsWorkedOutAlone) {
    using Mode = OutlierRejectionMode;
    struct Case {
        Mode RejectionMode;
        // The number IntegratePixel takes for the same mode. The two must be changed together, or
        // the host works out a different rejection from the device.
        int KernelMode;
        int Width;
        int Frames;
    };
    const std::vector<Case> cases = {
        {Mode::WinsorizedSigmaClip, 1, 37, 12}, {Mode::LeaveOneOut, 2, 37, 12}, {Mode::NoRejection, 0, 37, 12},
        {Mode::WinsorizedSigmaClip, 1, 5, 4},   {Mode::LeaveOneOut, 2, 3, 5},   {Mode::WinsorizedSigmaClip, 1, 64, 31},
        // Slabs of 4,500 pixels, whose rejections are counted in two runs of pixels.
        {Mode::LeaveOneOut, 2, 1500, 6},
    };
    constexpr int height = 7;
    constexpr float kappaLow = 2.5f;
    constexpr float kappaHigh = 2.0f;
    constexpr int iterations = 3;
    constexpr double noise = 1.0;
    for (const Case& c : cases) {
        std::mt19937 random(11 + c.Width + c.Frames);
        std::normal_distribution<float> sky(100, 4);
        std::uniform_real_distribution<float> draw(0, 1);
        const std::size_t pixels = static_cast<std::size_t>(c.Width) * height;
        std::vector<std::vector<float>> planes(static_cast<std::size_t>(c.Frames), std::vector<float>(pixels));
        for (auto& plane : planes) {
            for (auto& value : plane) {
                const float chance = draw(random);
                // About 15 percent of the values are missing and 7 percent are raised by 300, many
                // times the sky's deviation of 4.
                value = chance < 0.15f ? Missing : sky(random) + (chance > 0.93f ? 300.0f : 0.0f);
            }
        }
        // Whole rows where every frame agrees, where all but two frames miss and where all frames miss.
        for (std::size_t x = 0; x < static_cast<std::size_t>(c.Width); ++x) {
            for (std::size_t f = 0; f < planes.size(); ++f) {
                planes[f][x] = 42.0f;
                planes[f][c.Width + x] = f < 2 ? 50.0f + static_cast<float>(f) : Missing;
                planes[f][2 * c.Width + x] = Missing;
            }
        }
        std::vector<float> weights(static_cast<std::size_t>(c.Frames));
        for (std::size_t f = 0; f < weights.size(); ++f) {
            // Frames 3, 8, 13 and so on have no weight, which sends their values through the
            // zero-weight branches. The others have rising weights, so the bands differ from frame
            // to frame.
            weights[f] = f % 5 == 3 ? 0.0f : 0.25f + 0.1f * static_cast<float>(f);
        }
        std::vector<PixelOutcome> expected;
        std::vector<std::int64_t> expectedRejected(weights.size(), 0);
        for (std::size_t i = 0; i < pixels; ++i) {
            std::vector<float> values;
            for (const auto& plane : planes) {
                values.push_back(plane[i]);
            }
            // The floor of 0.5 given here goes with the noise of 1.0 given to the device below.
            // Changing one without the other breaks the exact match.
            expected.push_back(IntegratePixel(values, weights, c.KernelMode, kappaLow, kappaHigh, 0.5f, iterations));
            for (std::size_t f = 0; f < weights.size(); ++f) {
                expectedRejected[f] += expected.back().Rejected[f];
            }
        }
        for (Accelerator* device : Devices()) {
            SlabScratchStore store(c.Frames, 1, c.Width, height, 3, nullptr);
            for (int f = 0; f < c.Frames; ++f) {
                store.WriteAlignedFramePlane(f, 0, planes[static_cast<std::size_t>(f)]);
            }
            const auto result = Stage5SlabIntegrator(*device).IntegrateAllSlabs(
                device->DefaultStream(), store, weights, {}, noise,
                {.Mode = c.RejectionMode, .KappaLow = kappaLow, .KappaHigh = kappaHigh, .Iterations = iterations});
            const std::string label = device->Info().Name + " mode " + std::to_string(c.KernelMode) + " width " +
                                      std::to_string(c.Width) + " frames " + std::to_string(c.Frames);
            for (std::size_t i = 0; i < pixels; ++i) {
                // NaN is never equal to NaN, so pixels without coverage need a check of their own.
                if (std::isnan(expected[i].Value)) {
                    EXPECT_TRUE(std::isnan(result.Planes[0][i])) << label << " pixel " << i;
                } else {
                    EXPECT_EQ(result.Planes[0][i], expected[i].Value) << label << " pixel " << i;
                }
                EXPECT_EQ(result.Coverage[i], expected[i].Coverage) << label << " pixel " << i;
            }
            // The device's totals over all slabs must equal the sums over single pixels, which
            // would show a pixel counted twice or left out at a slab's edge.
            EXPECT_EQ(result.Rejected, expectedRejected) << label;
        }
    }
}

} // namespace
} // namespace tarnwick
