/*
 * Checks the measurements on single planes: sky level, noise, box smoothing and the ratio of star
 * light between two planes. Small planes made by hand fix the exact limits, such as how many tiles
 * or samples count, and seeded random planes check the estimates within a tolerance. A value of 0
 * stands for no data throughout, so the tests fill a plane with zeros and then add just the pixels
 * that should count.
 */
#include "colour/NarrowbandStatistics.h"

#include "support/ColourField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>

namespace halvorn {
namespace {

// A 64 x 64 plane of 8 x 8 tiles, each filled with its value (0: no data) plus a little seeded wobble.
std::vector<float> TilePlane(const std::vector<float>& tileValues, double wobble = 0.01) {
    // The fixed seed gives the same wobble on each call.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> jitter(-1, 1);
    std::vector<float> plane(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Tiles are numbered row by row: pixel (17, 9) falls in tile 1 * 8 + 2 = 10.
            const float value = tileValues[static_cast<std::size_t>((y / 8) * 8 + x / 8)];
            plane[static_cast<std::size_t>(y) * 64 + x] =
                value == 0 ? 0 : value + static_cast<float>(wobble) * jitter(random);
        }
    }
    return plane;
}

TEST(NarrowbandStatistics, APlaneOfZerosHasNoSkyAndNoSpread) {
    const std::vector<float> zeros(100 * 80, 0);
    // Without data the answer is 0, not NaN.
    EXPECT_EQ(NarrowbandStatistics::SkyOf(zeros, 100, 80), 0);
    EXPECT_EQ(NarrowbandStatistics::Spread(zeros, 100, 80), 0);
}

struct TileCase {
    const char* Label;
    int CountingTiles; // tiles with data, the first of them darkest (1), the rest at 5
    double Sky;
};

class SkyTiles : public ::testing::TestWithParam<TileCase> {};

TEST_P(SkyTiles, LeaveTheDarkestOutOnlyFromEightTilesOn) {
    std::vector<float> values(64, 0);
    for (int t = 0; t < GetParam().CountingTiles; ++t) {
        values[static_cast<std::size_t>(t)] = t == 0 ? 1 : 5;
    }
    // The tolerance covers the wobble of 0.01. In the row with four tiles the values are 1, 5, 5,
    // 5 and the sky is 1, so the sky is not a median over the tiles.
    EXPECT_NEAR(NarrowbandStatistics::SkyOf(TilePlane(values), 64, 64), GetParam().Sky, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Table, SkyTiles,
                         ::testing::Values(TileCase{"FourTilesKeepTheDarkest", 4, 1},
                                           TileCase{"SevenTilesKeepTheDarkest", 7, 5},
                                           TileCase{"EightTilesSkipIt", 8, 5}, TileCase{"AllTiles", 64, 5}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(NarrowbandStatistics, ATileCountsFromThirtyTwoSamples) {
    for (const int usable : {31, 32}) {
        std::vector<float> plane(64 * 64, 0);
        for (int k = 0; k < usable; ++k) {
            // Fills the first 8 x 8 tile row by row and leaves the others empty. 32 samples are
            // its first four rows, half of its 64 pixels; with 31 the tile drops out and no sky
            // remains.
            plane[static_cast<std::size_t>(k / 8) * 64 + k % 8] = 7;
        }
        EXPECT_EQ(NarrowbandStatistics::SkyOf(plane, 64, 64), usable == 32 ? 7 : 0) << usable;
    }
}

TEST(NarrowbandStatistics, SpreadIsTheNoiseOfTheDarkerTiles) {
    std::mt19937 random(8);
    std::normal_distribution<float> noise(50, 4);
    std::vector<float> plane(400 * 300);
    for (float& value : plane) {
        value = noise(random);
    }
    // The result is on the scale of a standard deviation. A bare median deviation of this noise
    // would be near 2.7 and miss the tolerance.
    EXPECT_NEAR(NarrowbandStatistics::Spread(plane, 400, 300), 4, 0.25);
    EXPECT_NEAR(NarrowbandStatistics::SkyOf(plane, 400, 300), 50, 0.3);
}

TEST(NarrowbandStatistics, MedianDeviationIsTheUpperMedianDistance) {
    const std::vector<float> values{1, 2, 6, 10};
    // The middle distances are 3 and 4, and the upper one is taken rather than their mean of 3.5.
    // The centre of 5 comes from the caller and need not be one of the values.
    EXPECT_DOUBLE_EQ(NarrowbandStatistics::MedianDeviation(values, 5), 4); // distances 4 3 1 5 -> 1 3 4 5
}

TEST(NarrowbandStatistics, SmoothBoxRepeatsTheEdges) {
    const std::vector<float> plane{9, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<float> smoothed = NarrowbandStatistics::SmoothBox(plane, 3, 3, 1);
    // The corner's box holds the 9 twice across (the edge repeated) and twice down: 4 x 9 / 9.
    EXPECT_FLOAT_EQ(smoothed[0], 4);
    // The centre's box is the whole plane, 9 / 9, while the far corner's box does not reach the 9.
    EXPECT_FLOAT_EQ(smoothed[4], 1);
    EXPECT_FLOAT_EQ(smoothed[8], 0);
    const std::vector<float> flat(50 * 40, 3);
    // A radius of 24 makes a box 49 pixels high on a plane of 40 rows, so it hangs over an edge at
    // each pixel.
    for (const float value : NarrowbandStatistics::SmoothBox(flat, 50, 40, 24)) {
        EXPECT_FLOAT_EQ(value, 3);
    }
}

TEST(NarrowbandStatistics, ContinuumRatioNeedsTwelveStars) {
    for (const int count : {11, 12}) {
        const testing::ColourField field{.StarCount = count};
        const std::vector<float> reference = field.Plane(100, 1, 0.5, 1, 1);
        const std::vector<float> line = field.Plane(100, 2, 0.5, 1, 2);
        // The line plane is built with twice the gain of the reference, hence the 2. With 11 stars
        // the answer is NaN, which a caller has to test for with isnan.
        const double ratio = NarrowbandStatistics::ContinuumRatio(reference, line, field.Width, field.Height,
                                                                  field.Stars(), 8);
        if (count == 11) {
            EXPECT_TRUE(std::isnan(ratio));
        } else {
            EXPECT_NEAR(ratio, 2, 0.05);
        }
    }
}

TEST(NarrowbandStatistics, ContinuumEstimateIsClamped) {
    const testing::ColourField field{.StarCount = 200};
    const std::vector<float> broadband = field.Plane(100, 1, 1, 1, 1);
    // Gains of 20 and 0.002 lie outside the limits of 5 and 0.01. The tolerance of 1e-9 shows that
    // the limit itself comes back, not a measurement near it. The noise shrinks along with the
    // small gain, so the faint stars are not buried.
    for (const auto& [gain, noise, expected] : {std::tuple{20.0, 1.0, 5.0}, std::tuple{0.002, 0.0001, 0.01}}) {
        const std::vector<float> line = field.Plane(100, gain, noise, 1, 2);
        EXPECT_NEAR(NarrowbandStatistics::EstimateContinuumRatio(broadband, 100, line, 100, field.Width,
                                                                 field.Height),
                    expected, 1e-9)
            << gain;
    }
}

} // namespace
} // namespace halvorn
