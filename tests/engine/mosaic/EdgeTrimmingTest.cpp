#include "mosaic/EdgeTrimming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;

namespace {

constexpr double ArcsecRad = std::numbers::pi / (180.0 * 3600.0);
constexpr SharedSides NoneShared{false, false, false, false};

struct BoundsCase {
    std::string Name;
    int Width;
    int Height;
    double EdgeCrop;
    bool HasCoverage;
    int CoverageX0, CoverageY0, CoverageX1, CoverageY1;
    SourceRect Expected;
};

class ValidDataBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(ValidDataBounds, ChoosesTheRectangleOfACleanPanel) {
    const BoundsCase& row = GetParam();
    const std::vector<float> plane(static_cast<std::size_t>(row.Width) * row.Height, 0.1f);
    MosaicPanel panel;
    panel.Width = row.Width;
    panel.Height = row.Height;
    panel.HasCoverage = row.HasCoverage;
    panel.CoverageX0 = row.CoverageX0;
    panel.CoverageY0 = row.CoverageY0;
    panel.CoverageX1 = row.CoverageX1;
    panel.CoverageY1 = row.CoverageY1;
    const std::vector<std::span<const float>> planes{plane};
    const SourceRect rect = FindValidDataBounds(panel, planes, row.Width, row.Height, row.EdgeCrop, NoneShared);
    EXPECT_EQ(rect.X0, row.Expected.X0);
    EXPECT_EQ(rect.Y0, row.Expected.Y0);
    EXPECT_EQ(rect.X1, row.Expected.X1);
    EXPECT_EQ(rect.Y1, row.Expected.Y1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidDataBounds,
    testing::Values(BoundsCase{"CropDominates", 4000, 3000, 0.025, false, 0, 0, 0, 0, {100, 75, 3899, 2924}},
                    BoundsCase{"NoCrop", 600, 400, 0, false, 0, 0, 0, 0, {2, 2, 597, 397}},
                    BoundsCase{"CropHeldToTwentyPercent", 600, 400, 0.5, false, 0, 0, 0, 0, {120, 80, 479, 319}},
                    // 40 rows short at the top and 10 at the bottom: both lose 40.
                    BoundsCase{"CoverageTrimsYEvenly", 600, 400, 0, true, 30, 40, 594, 389, {32, 42, 592, 357}}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return info.param.Name; });

struct RowCase {
    std::string Name;
    int Width; // the rows sample the columns inside a 15 % margin: 286 gives 200 samples, 142 gives 100, 141 gives 99
    int Bad;   // samples of the first row that are not finite or at most 0
    double Y0;
};

class RowValidity : public testing::TestWithParam<RowCase> {};

// A valid first row starts the rectangle two rows in (the resampler's reach); an invalid one, a row later.
TEST_P(RowValidity, ARowToleratesOneBadSampleInAHundred) {
    const RowCase& row = GetParam();
    constexpr int Height = 100;
    std::vector<float> plane(static_cast<std::size_t>(row.Width) * Height, 0.1f);
    const int margin = static_cast<int>(std::lround(0.15 * row.Width));
    for (int b = 0; b < row.Bad; ++b) {
        plane[static_cast<std::size_t>(margin + b)] = b % 2 == 0 ? 0.0f : NAN;
    }
    MosaicPanel panel;
    panel.Width = row.Width;
    panel.Height = Height;
    panel.IsPicture = true; // no search for a night's step: the valid rows alone decide
    const std::vector<std::span<const float>> planes{plane};
    EXPECT_EQ(FindValidDataBounds(panel, planes, row.Width, Height, 0, NoneShared).Y0, row.Y0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowValidity,
    testing::Values(RowCase{"TwoHundredSamplesTwoBad", 286, 2, 2}, RowCase{"TwoHundredSamplesThreeBad", 286, 3, 3},
                    RowCase{"HundredSamplesOneBad", 142, 1, 2}, RowCase{"HundredSamplesTwoBad", 142, 2, 3},
                    RowCase{"NinetyNineSamplesOneBad", 141, 1, 3}, RowCase{"NinetyNineSamplesClean", 141, 0, 2}),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.Name; });

TEST(EdgeTrimming, ABrightNightBandAtAFreeEdgeIsCutSixRowsInside) {
    const int w = 1000;
    const int h = 2000;
    std::mt19937 random(19);
    std::normal_distribution<float> noise(0, 0.01f);
    std::vector<float> plane(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            plane[static_cast<std::size_t>(y) * w + x] = (y < 200 ? 1.2f : 1.0f) + noise(random);
        }
    }
    const StepBounds bounds = DetectMultiNightStepBounds(plane, w, h, {0, 0, w - 1, h - 1}, 150, 300);
    EXPECT_EQ(bounds.Top, 204);
    EXPECT_EQ(bounds.Left, 0);
    EXPECT_EQ(bounds.Right, w - 1);
    EXPECT_EQ(bounds.Bottom, h - 1);

    MosaicPanel panel;
    panel.Width = w;
    panel.Height = h;
    const std::vector<std::span<const float>> planes{plane};
    EXPECT_EQ(FindValidDataBounds(panel, planes, w, h, 0, NoneShared).Y0, 206);
    // A side another panel covers keeps its data: the neighbour hides the step.
    EXPECT_EQ(FindValidDataBounds(panel, planes, w, h, 0, {false, true, false, false}).Y0, 2);
    // Ordinary pictures are never searched for steps.
    panel.IsPicture = true;
    EXPECT_EQ(FindValidDataBounds(panel, planes, w, h, 0, NoneShared).Y0, 2);
}

class NoisySky : public testing::TestWithParam<unsigned> {};

// On pure noise one line of about 160 samples now and then lies past 1.28 times the typical roughness; a lone line
// is no night's edge, so the walks reach the picture's edges and the edge crop alone decides the rectangle.
TEST_P(NoisySky, ALoneRoughLineIsNoStep) {
    const int w = 1000;
    const int h = 700;
    std::mt19937 random(GetParam());
    std::normal_distribution<float> noise(0, 0.01f);
    std::vector<float> plane(static_cast<std::size_t>(w) * h);
    for (float& value : plane) {
        value = 1.0f + noise(random);
    }
    // The walks step two lines at a time from the inner edges (150 and 105 in) and end on the last line they reach.
    EXPECT_EQ(DetectMultiNightStepBounds(plane, w, h, {0, 0, w - 1, h - 1}, 150, 105),
              (StepBounds{0, 1, w - 1, h - 2}));
    MosaicPanel panel;
    panel.Width = w;
    panel.Height = h;
    const std::vector<std::span<const float>> planes{plane};
    const SourceRect rect = FindValidDataBounds(panel, planes, w, h, 0.025, NoneShared);
    EXPECT_EQ(rect.X0, 25);
    EXPECT_EQ(rect.Y0, 18);
    EXPECT_EQ(rect.X1, w - 1 - 25);
    EXPECT_EQ(rect.Y1, h - 1 - 18);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoisySky, testing::Range(1u, 13u));

TEST(EdgeTrimming, MaskBlanksOutsideTheRectangle) {
    std::vector<std::vector<float>> planes{std::vector<float>(10 * 8, 1.0f), std::vector<float>(10 * 8, 2.0f)};
    MaskOutsideBoundsInPlace(planes, 10, 8, {2.5, 1, 7, 6.5});
    for (const auto& plane : planes) {
        EXPECT_TRUE(std::isnan(plane[0 * 10 + 5]));
        EXPECT_TRUE(std::isnan(plane[7 * 10 + 5]));
        EXPECT_TRUE(std::isnan(plane[3 * 10 + 2]));
        EXPECT_TRUE(std::isnan(plane[3 * 10 + 8]));
        EXPECT_FALSE(std::isnan(plane[1 * 10 + 3]));
        EXPECT_FALSE(std::isnan(plane[6 * 10 + 7]));
    }
    std::vector<std::vector<float>> whole{std::vector<float>(10 * 8, 1.0f)};
    MaskOutsideBoundsInPlace(whole, 10, 8, {-1, 0, 9, 7});
    EXPECT_EQ(whole[0], std::vector<float>(80, 1.0f));
}

std::shared_ptr<MosaicPanel> PanelAt(const Wcs& reference, double centreX, double centreY, int width, int height) {
    auto panel = std::make_shared<MosaicPanel>();
    panel->Width = width;
    panel->Height = height;
    const SkyPoint centre = reference.PixelToSky(centreX, centreY);
    panel->Plate = PlateSolution{.RaDeg = centre.Ra * 180 / std::numbers::pi,
                                 .DecDeg = centre.Dec * 180 / std::numbers::pi,
                                 .PixelScaleArcsec = 1,
                                 .SensorWidth = width,
                                 .SensorHeight = height,
                                 .CdXX = -ArcsecRad,
                                 .CdYY = ArcsecRad};
    return panel;
}

struct SharedCase {
    std::string Name;
    double NeighbourTopRow; // the highest row of the panel the neighbour reaches
    bool LeftShared;
};

class SharedSideCount : public testing::TestWithParam<SharedCase> {};

TEST_P(SharedSideCount, ASideIsSharedFromFourOfItsFifteenPoints) {
    const auto panel =
        PanelAt(Wcs({{{-ArcsecRad, 0}, {0, ArcsecRad}}}, 1.0, 0.2, 499.5, 499.5), 499.5, 499.5, 1000, 1000);
    const Wcs wcs = panel->Plate->ToWcs();
    // A neighbour 400 wide whose right edge reaches 50 columns into the panel: it holds the five points at depth
    // 0.03 whose rows it reaches.
    const auto neighbour = PanelAt(wcs, 50 - 199.5, GetParam().NeighbourTopRow - 499.5, 400, 1000);
    const std::vector<std::shared_ptr<MosaicPanel>> all{panel, neighbour};
    const SharedSides shared = SharedEdges(*panel, all);
    EXPECT_EQ(shared[0], GetParam().LeftShared);
    EXPECT_FALSE(shared[1]);
    EXPECT_FALSE(shared[2]);
    EXPECT_FALSE(shared[3]);
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedSideCount,
                         testing::Values(SharedCase{"ThreePoints", 0.55 * 999, false},
                                         SharedCase{"FourPoints", 0.7 * 999, true}),
                         [](const testing::TestParamInfo<SharedCase>& info) { return info.param.Name; });

TEST(EdgeTrimming, APanelAloneOrUnsolvedSharesNothing) {
    const auto panel =
        PanelAt(Wcs({{{-ArcsecRad, 0}, {0, ArcsecRad}}}, 1.0, 0.2, 499.5, 499.5), 499.5, 499.5, 1000, 1000);
    const std::vector<std::shared_ptr<MosaicPanel>> alone{panel};
    EXPECT_EQ(SharedEdges(*panel, alone), NoneShared);
    MosaicPanel unsolved;
    EXPECT_EQ(SharedEdges(unsolved, alone), NoneShared);
}

} // namespace
