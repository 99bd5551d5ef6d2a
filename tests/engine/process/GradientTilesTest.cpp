/*
 * Checks the steps that reduce a picture to a coarse grid of background levels: tile counts, pixel
 * edges, then a level, a validity flag and a centre for each tile. Blank pixels are zeros or NaN,
 * and a tile with too few others is marked invalid. The robust level is compared with a slow,
 * plain version of the same clipping, on random values from fixed seeds. The last test requires
 * levels taken in parallel to equal those taken in turn.
 */
#include "process/GradientTiles.h"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace halvorn::GradientFit {
namespace {

struct GridCase {
    const char* Name;
    int Width;
    int Height;
    TileGrid Expected;
};

class TileGridOf : public ::testing::TestWithParam<GridCase> {};

// The short side gets its share of 32, rounded: 1000 x 3000 gives 32 x 1000 / 3000 = 10.67, so 11
// tiles across.
TEST_P(TileGridOf, PutsThirtyTwoTilesOnTheLongSide) {
    const GridCase& c = GetParam();
    const TileGrid grid = GridOf(c.Width, c.Height);
    EXPECT_EQ(grid.TilesX, c.Expected.TilesX);
    EXPECT_EQ(grid.TilesY, c.Expected.TilesY);
}

// The strip shows the lower limit: 32 x 100 / 4000 = 0.8 would round to 1, but 4 tiles are
// expected.
INSTANTIATE_TEST_SUITE_P(Pictures, TileGridOf,
                         ::testing::Values(GridCase{"Tall", 1000, 3000, {11, 32}}, GridCase{"Strip", 4000, 100, {32, 4}},
                                           GridCase{"Square", 500, 500, {32, 32}},
                                           GridCase{"Landscape", 6000, 4000, {32, 21}},
                                           GridCase{"ThreeByFour", 300, 400, {24, 32}},
                                           // 32 x 90 / 640 = 4.5 goes to the even 4, 32 x 110 / 640 = 5.5 to 6.
                                           GridCase{"HalfwayDown", 640, 90, {32, 4}},
                                           GridCase{"HalfwayUp", 640, 110, {32, 6}}),
                         [](const auto& info) { return info.param.Name; });

TEST(TileEdges, RoundHalvesToTheEvenNeighbour) {
    // 5 pixels over 2 tiles: 2.5 goes to 2; 7 over 2: 3.5 goes to 4.
    EXPECT_EQ(Edges(5, 2), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(Edges(7, 2), (std::vector<int>{0, 4, 7}));
    // There is one more edge than tiles, from 0 to the full side. 33.3 and 66.7 round to 33 and
    // 67, so the tiles are 33, 34 and 33 pixels wide and leave no gap.
    EXPECT_EQ(Edges(100, 3), (std::vector<int>{0, 33, 67, 100}));
}

TEST(TileEdges, StayExactForHugeSides) {
    // Edge number times side passes the range of a 32-bit int from edge 2 on (4,000,000,000), so
    // the product needs a wider type.
    const std::vector<int> edges = Edges(2'000'000'000, 32);
    EXPECT_EQ(edges[1], 62'500'000);
    EXPECT_EQ(edges[32], 2'000'000'000);
}

struct ValidityCase {
    const char* Name;
    int TileSide;   // pixels of each side of the single tile's picture
    int BlankCount; // pixels made blank
    bool Valid;
};

class TileValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(TileValidity, NeedsFourFifthsDataAndSixteenPixels) {
    const ValidityCase& c = GetParam();
    // A 4 x 4 grid of tiles; the first tile gets the blanks.
    const int side = c.TileSide * 4;
    std::vector<float> plane(static_cast<std::size_t>(side) * side, 0.25F);
    int blanked = 0;
    // Blanks fill the first tile row by row, and both loops watch the count so that it can end
    // within a row: 21 blanks in a tile of side 10 are two rows and one pixel.
    for (int y = 0; y < c.TileSide && blanked < c.BlankCount; ++y) {
        for (int x = 0; x < c.TileSide && blanked < c.BlankCount; ++x, ++blanked) {
            // Zeros and NaN alternate, so both have to count as blank for the limits to come out
            // right.
            plane[static_cast<std::size_t>(y) * side + x] =
                blanked % 2 == 0 ? 0.0F : std::numeric_limits<float>::quiet_NaN();
        }
    }
    const TileLevels samples = TileSamples(plane, side, side, {4, 4}, {});
    EXPECT_EQ(samples.Valid[0] != 0, c.Valid);
    // The neighbouring tile has no blanks and must stay valid, which shows that pixels are counted
    // for the right tile.
    EXPECT_EQ(samples.Valid[1], 1);
    if (c.Valid) {
        EXPECT_DOUBLE_EQ(samples.Levels[0], 0.25);
    } else {
        // An invalid tile carries level 0, so Valid has to be read before the level is used.
        EXPECT_EQ(samples.Levels[0], 0);
    }
}

// Both limits are inclusive. Of 100 pixels, 80 with data pass and 79 fail; 15 of 16 is nearly 94
// percent, yet fails for having fewer than 16 pixels.
INSTANTIATE_TEST_SUITE_P(Tiles, TileValidity,
                         ::testing::Values(ValidityCase{"AllData", 10, 0, true},
                                           ValidityCase{"ExactlyEightyPercent", 10, 20, true},
                                           ValidityCase{"JustUnderEightyPercent", 10, 21, false},
                                           ValidityCase{"SixteenPixels", 4, 0, true},
                                           ValidityCase{"FifteenPixels", 4, 1, false}),
                         [](const auto& info) { return info.param.Name; });

TEST(TileSamples, GiveCentresBetweenTheEdges) {
    const std::vector<float> plane(100 * 40, 1.0F);
    const TileLevels samples = TileSamples(plane, 100, 40, {32, 13}, {});
    // Centres are pixel indices, not positions between edges: pixels 0 to 2 have their centre at
    // 1, not 1.5.
    EXPECT_DOUBLE_EQ(samples.CentresX[0], 1.0);  // pixels 0..2
    EXPECT_DOUBLE_EQ(samples.CentresY[0], 1.0);  // 40 / 13 = 3.08: pixels 0..2
    EXPECT_DOUBLE_EQ(samples.CentresX[31], 98.0); // pixels 97..99
}

TEST(RobustLevel, ClipsOutliersAndTakesTheMeanOfTheRest) {
    std::vector<float> values;
    // Gives 0.98 to 1.02 in equal numbers, with mean 1. With the two outliers added, the median
    // deviation is 0.01 and the limit about 0.037, so only the outliers are cut; a plain mean
    // would be about 1.27.
    for (int i = 0; i < 100; ++i) {
        values.push_back(1.0F + 0.01F * static_cast<float>(i % 5 - 2));
    }
    values.push_back(50.0F); // a star
    values.push_back(-20.0F);
    EXPECT_NEAR(RobustLevel(values), 1.0, 1e-6);
}

// The clip as written: sorted values, medians of copied deviations.
double PlainRobustLevel(std::vector<float> values) {
    // Once sorted, the values to drop lie at the two ends, so the clip only has to narrow the
    // range from low up to, but not including, high. Needs at least one value and no NaN, which
    // would break the sort order.
    std::sort(values.begin(), values.end());
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::size_t low = 0;
    std::size_t high = values.size();
    // Reads low and high by reference, so it must be called again after they move.
    const auto rangeMedian = [&] { return median(std::vector<double>(values.begin() + low, values.begin() + high)); };
    double centre = rangeMedian();
    for (int pass = 0; pass < 6; ++pass) {
        std::vector<double> deviations;
        for (std::size_t i = low; i < high; ++i) {
            deviations.push_back(std::abs(values[i] - centre));
        }
        // 1.4826 scales the median absolute deviation to the standard deviation of normally
        // distributed values.
        const double sigma = 1.4826 * median(deviations);
        // With no spread the limits would shrink to the centre and cut every other value. The
        // negated test also stops on NaN.
        if (!(sigma > 0)) {
            break;
        }
        std::size_t newLow = low;
        std::size_t newHigh = high;
        while (newLow < newHigh && values[newLow] < centre - 2.5 * sigma) {
            ++newLow;
        }
        while (newHigh > newLow && values[newHigh - 1] > centre + 2.5 * sigma) {
            --newHigh;
        }
        // Stops when nothing was cut, or when the cut would leave fewer than 16 values or 5
        // percent of the original count (20 of 400). That last cut is dropped, as low and high are
        // not yet changed.
        if ((newLow == low && newHigh == high) ||
            static_cast<double>(newHigh - newLow) < std::max(16.0, 0.05 * static_cast<double>(values.size()))) {
            break;
        }
        low = newLow;
        high = newHigh;
        centre = rangeMedian();
    }
    double sum = 0;
    for (std::size_t i = low; i < high; ++i) {
        sum += values[i];
    }
    return sum / static_cast<double>(high - low);
}

TEST(RobustLevel, MatchesThePlainClipOnSkiesWithStarsAndTies) {
    std::mt19937 random(17);
    for (int round = 0; round < 200; ++round) {
        // Between 16 and 415 values, so no set starts below the clip's minimum of 16.
        const std::size_t count = 16 + random() % 400;
        std::normal_distribution<float> sky(round % 2 == 0 ? 0.1F : -0.02F, 0.01F);
        std::vector<float> values(count);
        for (float& v : values) {
            v = round % 3 == 0 ? std::round(sky(random) * 400) / 400 : sky(random); // coarse values tie often
            // Rounding to steps of 1/400 can give exactly 0, the value tiles treat as blank, so it
            // is replaced.
            if (v == 0) {
                v = 0.5F;
            }
            if (random() % 20 == 0) {
                v += 0.5F; // a star
            }
        }
        ASSERT_DOUBLE_EQ(RobustLevel(values), PlainRobustLevel(values)) << round;
    }
}

TEST(RobustLevel, KeepsEverythingWhenTheSpreadIsZero) {
    const std::vector<float> values(40, 3.0F);
    EXPECT_DOUBLE_EQ(RobustLevel(values), 3.0);
}

TEST(Medians, AverageTheMiddlePairOfAnEvenCount) {
    EXPECT_DOUBLE_EQ(Median({4, 1, 3, 2}), 2.5);
    EXPECT_DOUBLE_EQ(Median({5, 1, 3}), 3);
    EXPECT_DOUBLE_EQ(Median({}), 0);
    // The median is 3 and the deviations are 2, 1, 0, 1 and 97, whose median is 1; the 100 has no
    // pull.
    EXPECT_NEAR(RobustSigma(std::vector<double>{1, 2, 3, 4, 100}), 1.4826, 1e-12);
}

TEST(Normal, MapsTheEdgesToMinusOneAndOne) {
    EXPECT_DOUBLE_EQ(Normal(0, 101), -1);
    EXPECT_DOUBLE_EQ(Normal(100, 101), 1);
    // A side of one pixel has no span to divide by, and gives -1.
    EXPECT_DOUBLE_EQ(Normal(0, 1), -1);
}

// Levels taken inside a parallel loop, each big enough for the sort to run parallel loops of its own, come out
// as they do one after another: a thread waiting on its sort never takes up another level over its scratch.
TEST(GradientTiles, RobustLevelsTakenInParallelMatchThoseTakenInTurn) {
    constexpr int Sets = 48;
    std::vector<std::vector<float>> sets(Sets);
    std::mt19937 random(11);
    for (int k = 0; k < Sets; ++k) {
        // Means lie 0.1 apart with a spread of 0.01, so values mixed in from another set would
        // visibly shift a level.
        std::normal_distribution<float> noise(1.0f + 0.1f * static_cast<float>(k), 0.01f);
        sets[k].resize(200000);
        for (float& value : sets[k]) {
            value = noise(random);
        }
    }
    std::vector<double> inTurn(Sets);
    for (int k = 0; k < Sets; ++k) {
        inTurn[k] = RobustLevel(sets[k]);
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<double> inParallel(Sets);
        // Each index writes its own element of a vector sized beforehand, so no lock is needed.
        tbb::parallel_for(0, Sets, [&](int k) { inParallel[k] = RobustLevel(sets[k]); });
        EXPECT_EQ(inParallel, inTurn);
    }
}

} // namespace
} // namespace halvorn::GradientFit
