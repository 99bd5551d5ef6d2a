/*
 * Checks how a stack's running sums become what is shown while it builds up: a binned preview, a
 * full-resolution crop, a noise figure and a star count. Hand-built planes of sums and weights go
 * in as one span per channel, and the expected pixels follow from sum / weight plus the sky.
 * Pictures come out as half-float samples holding a quarter of the value, with the top row of the
 * display taken from the last stored row. The spans borrow from a local Running, which therefore
 * has to outlive the calls that use them.
 */
#include "stacking/buildup/BuildUpSnapshots.h"

#include "stacking/buildup/BuildUpStretch.h"
#include "stacking/buildup/HalfFloat.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace halvorn {
namespace {

struct StepCase {
    const char* Name;
    int Width;
    int Bin;
};

class BuildUpSnapshotsStepFor : public ::testing::TestWithParam<StepCase> {};

TEST_P(BuildUpSnapshotsStepFor, BinsTheWidthIntoThePreviewSide) {
    // The step is the width over 2400, rounded up: 4000 / 2400 is 1.67 and gives 2. A single pixel
    // over the limit already doubles the step, so the binned width stays within 2400.
    EXPECT_EQ(BuildUpSnapshots::StepFor(GetParam().Width, 2400), GetParam().Bin);
}

INSTANTIATE_TEST_SUITE_P(Widths, BuildUpSnapshotsStepFor,
                         ::testing::Values(StepCase{"Twice", 4000, 2}, StepCase{"Exact", 2400, 1},
                                           StepCase{"OneOver", 2401, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A centre of -1, -1 asks for the middle of the stack. Window lists X, Y, width and height.
struct CropCase {
    const char* Name;
    int Width;
    int Height;
    int CentreX;
    int CentreY;
    StackResult::Region Window;
};

class BuildUpSnapshotsCropRect : public ::testing::TestWithParam<CropCase> {};

TEST_P(BuildUpSnapshotsCropRect, PlacesTheDetailWindowInsideTheStack) {
    const auto& c = GetParam();
    EXPECT_EQ(BuildUpSnapshots::CropRect(c.Width, c.Height, c.CentreX, c.CentreY), c.Window);
}

// The window is 360 x 240 around the point, so its corner is the centre less 180 and 120: (1000,
// 500) gives (820, 380). Near a border it is moved, not shrunk: 3990 - 180 = 3810 would run past
// the edge, and X becomes 4000 - 360 = 3640. A stack smaller than the window is returned whole,
// whatever the point.
INSTANTIATE_TEST_SUITE_P(Windows, BuildUpSnapshotsCropRect,
                         ::testing::Values(CropCase{"SmallStackAnywhere", 300, 200, 250, 10, {0, 0, 300, 200}},
                                           CropCase{"SmallStackCentred", 300, 200, -1, -1, {0, 0, 300, 200}},
                                           CropCase{"Centred", 4000, 3000, -1, -1, {1820, 1380, 360, 240}},
                                           CropCase{"OnThePoint", 4000, 3000, 1000, 500, {820, 380, 360, 240}},
                                           CropCase{"RightEdge", 4000, 3000, 3990, 1500, {3640, 1380, 360, 240}},
                                           CropCase{"TopLeftCorner", 4000, 3000, 5, 5, {0, 0, 360, 240}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Running sums of one channel: weight 2 everywhere except an uncovered column 0, the sums giving a mean of
// 100 + the stored row index.
struct Running {
    std::vector<float> Weights;
    std::vector<float> Sums;
    int Width = 0;
    int Height = 0;
};

Running RowRamp(int width, int height) {
    Running running{.Weights = std::vector<float>(static_cast<std::size_t>(width) * height, 2.0f),
                    .Sums = std::vector<float>(static_cast<std::size_t>(width) * height),
                    .Width = width,
                    .Height = height};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            running.Sums[static_cast<std::size_t>(y) * width + x] = 2.0f * static_cast<float>(100 + y);
        }
        // The sum of column 0 stays at 2 * (100 + y), so the weight alone marks it as uncovered;
        // code that judged coverage by the sum would let it through.
        running.Weights[static_cast<std::size_t>(y) * width] = 0;
    }
    return running;
}

TEST(BuildUpSnapshots, PreviewBinsInDisplayOrderWithSkyWhereNothingCovers) {
    const Running running = RowRamp(7, 5);
    const std::array<std::span<const float>, 1> weights{running.Weights};
    const std::array<std::span<const float>, 1> sums{running.Sums};
    const std::array<double, 1> sky{10};
    // Binning 7 x 5 by 2 leaves 3 x 2: the odd last column is dropped, and the blocks are counted
    // from the top of the display.
    const auto preview = BuildUpSnapshots::Preview(weights, sums, 7, 5, sky, 2);
    EXPECT_EQ(preview.Width, 3);
    EXPECT_EQ(preview.Height, 2);
    // Unpack undoes the factor of a quarter; 6 is the 3 * 2 pixels of the one channel.
    const auto planes = BuildUpStretch::Unpack(preview.Samples, 6, 1);
    // Display row 0 averages stored rows 4 and 3 (values 104 and 103, plus the sky of 10); the uncovered column 0
    // shows the sky alone. The bottom stored row 0 is left out.
    const std::vector<float> expected{(10 + 10 + 113 + 114) / 4.0f, 113.5f, 113.5f,
                                      (10 + 10 + 111 + 112) / 4.0f, 111.5f, 111.5f};
    // Asserted rather than expected, since the loop below indexes the plane up to this size.
    ASSERT_EQ(planes[0].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Half precision keeps 11 significant bits.
        EXPECT_NEAR(planes[0][i], expected[i], expected[i] / 1024) << i;
    }
}

TEST(BuildUpSnapshots, CropKeepsFullResolutionInDisplayRows) {
    const Running running = RowRamp(6, 4);
    const std::array<std::span<const float>, 1> weights{running.Weights};
    const std::array<std::span<const float>, 1> sums{running.Sums};
    const std::array<double, 1> sky{0};
    // Region rows count from the top of the display, so the stored row is 4 - 1 - Y. The quarters
    // 25.5 and 25.25 are exact in half precision, which lets the samples be compared for equality.
    const auto crop = BuildUpSnapshots::Crop(weights, sums, 6, 4, sky, {.X = 0, .Y = 1, .Width = 2, .Height = 2});
    ASSERT_EQ(crop.size(), 4u);
    // Display row 1 is stored row 2; the half sample is a quarter of the value.
    EXPECT_EQ(crop, (std::vector<std::uint16_t>{HalfFloat::FromFloat(0), HalfFloat::FromFloat(102 * 0.25f),
                                                HalfFloat::FromFloat(0), HalfFloat::FromFloat(101 * 0.25f)}));
    // A region that leaves the stack, here columns 5 and 6 of a width of 6, is refused rather than
    // clipped.
    EXPECT_THROW(BuildUpSnapshots::Crop(weights, sums, 6, 4, sky, {.X = 5, .Y = 0, .Width = 2, .Height = 2}),
                 std::invalid_argument);
}

TEST(BuildUpSnapshots, PreviewIsTheSameAtAnyThreadCount) {
    const Running running = RowRamp(900, 700);
    const std::array<std::span<const float>, 1> weights{running.Weights};
    const std::array<std::span<const float>, 1> sums{running.Sums};
    const std::array<double, 1> sky{5};
    BuildUpSnapshots::Picture one;
    BuildUpSnapshots::Picture many;
    // The arena caps the threads that TBB work inside the call may use. Comparing the raw samples
    // for equality catches a sum whose rounding depends on how the work was split, which a
    // tolerance could hide.
    tbb::task_arena(1).execute([&] { one = BuildUpSnapshots::Preview(weights, sums, 900, 700, sky, 3); });
    tbb::task_arena(15).execute([&] { many = BuildUpSnapshots::Preview(weights, sums, 900, 700, sky, 3); });
    EXPECT_EQ(one.Samples, many.Samples);
}

// A running mean of Gaussian noise of the given sigma around 500, weights 1.
Running NoisePlane(int width, int height, double sigma) {
    Running running{.Weights = std::vector<float>(static_cast<std::size_t>(width) * height, 1.0f),
                    .Sums = std::vector<float>(static_cast<std::size_t>(width) * height),
                    .Width = width,
                    .Height = height};
    // The fixed seed repeats the plane from run to run. The standard leaves the algorithm of
    // normal_distribution open, so another library may give other values, which the tolerances
    // have to absorb.
    std::mt19937_64 random(12);
    std::normal_distribution<double> noise(500, sigma);
    for (float& value : running.Sums) {
        value = static_cast<float>(noise(random));
    }
    return running;
}

TEST(BuildUpSnapshots, NoiseIsTheRobustSpreadOfTheFittingPatches) {
    const Running wide = NoisePlane(400, 300, 7);
    // The estimate is held against the sigma that generated the plane: 0.35 on 7 is 5 %, and the
    // 0.2 on 3 below is nearly 7 %, where a single patch offers fewer samples.
    EXPECT_NEAR(BuildUpSnapshots::Noise(wide.Weights, wide.Sums, 400, 300, 0), 7, 0.35);

    // 64 x 64: only the centre patch fits.
    const Running small = NoisePlane(64, 64, 3);
    const double centreOnly = BuildUpSnapshots::Noise(small.Weights, small.Sums, 64, 64, 0);
    EXPECT_NEAR(centreOnly, 3, 0.2);

    const Running narrow = NoisePlane(63, 300, 3);
    // One column short of 64 no patch fits, whatever the height, and the answer is NaN. NaN
    // compares unequal even to itself, hence isnan.
    EXPECT_TRUE(std::isnan(BuildUpSnapshots::Noise(narrow.Weights, narrow.Sums, 63, 300, 0)));
}

TEST(BuildUpSnapshots, CountStarsFindsThePreviewsStarsOrAnswersMinusOne) {
    const int width = 400;
    const int height = 300;
    testing::SyntheticFrameSettings settings{
        .Width = width, .Height = height, .Seed = 8, .SkyLevel = 400, .ReadNoise = 5};
    // The margin keeps the stars off the border and the separation keeps them from merging, so
    // that each of the 25 can be counted as one.
    settings.Stars = testing::RandomStarField({.Count = 25,
                                               .Width = width,
                                               .Height = height,
                                               .Margin = 15,
                                               .MinSeparation = 20,
                                               .MinFlux = 20000,
                                               .MaxFlux = 60000,
                                               .Seed = 8});
    const auto frame = testing::MakeSyntheticFrame(settings);
    std::vector<std::uint16_t> preview;
    // The same frame is written three times, one plane after the other, as the three channels. A
    // quarter of 65535 is about 16384 and fits a half, whose largest finite value is 65504.
    for (int c = 0; c < 3; ++c) {
        for (const float value : frame.Image.Data) {
            preview.push_back(HalfFloat::FromFloat(value * 0.25f));
        }
    }
    EXPECT_EQ(BuildUpSnapshots::CountStars(preview, width, height, 3), 25);
    // A buffer one sample short of width * height * 3 gives -1, as does an empty picture, which
    // stays distinct from a count of 0 stars.
    EXPECT_EQ(BuildUpSnapshots::CountStars(std::span(preview).first(preview.size() - 1), width, height, 3), -1);
    EXPECT_EQ(BuildUpSnapshots::CountStars({}, 0, 0, 1), -1);
}

} // namespace
} // namespace halvorn
