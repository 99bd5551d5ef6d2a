/*
 * Checks the sky level and noise measurement against synthetic planes whose true values are known.
 * The early tests pin the pieces on sorted data, from the windowed search to the median deviation
 * and the clipping, and the later ones run the whole measurement on planes with blank rows and a
 * masked luma. The noise comes from fixed seeds, so the tolerances are judged against a repeatable
 * sample.
 */
#include "colour/ColourSky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace halvorn {
namespace {

// The seed fixes the sequence, so a failure can be repeated. The algorithm of
// std::normal_distribution is left to the standard library, so another library may draw other
// values and the tolerances have to allow for that.
std::vector<float> Gaussian(std::size_t count, double level, double sigma, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(level, sigma);
    std::vector<float> values(count);
    for (float& value : values) {
        value = static_cast<float>(noise(random));
    }
    return values;
}

TEST(ColourSky, FirstAtLeastSearchesOnlyItsWindow) {
    const std::vector<float> sorted{1, 2, 2, 3, 5, 8};
    EXPECT_EQ(ColourSky::FirstAtLeast(sorted, 2, 0, 6), 1U);
    // The equal values at 1 and 2 lie before the window, so the answer is its start. The result is
    // an index into the whole vector, not an offset into the window.
    EXPECT_EQ(ColourSky::FirstAtLeast(sorted, 2, 3, 6), 3U);
    EXPECT_EQ(ColourSky::FirstAtLeast(sorted, 9, 0, 6), 6U);
    EXPECT_EQ(ColourSky::FirstAtLeast(sorted, 4, 0, 3), 3U);
}

TEST(ColourSky, MedianAbsoluteDeviationIsTheKthNearestDistance) {
    // Distances from 5: 4, 3, 1, 0, 2, 6, 10 -> sorted 0 1 2 3 4 6 10; k = 3 gives 2.
    const std::vector<float> sorted{1, 2, 4, 5, 7, 11, 15};
    // Both bounds are inclusive and k counts from one: seven values give 7 / 2 = 3. For the centre
    // 20 below, the nearest distances are 5, 9 and 13, hence 13.
    EXPECT_DOUBLE_EQ(ColourSky::MedianAbsoluteDeviation(sorted, 0, 6, 5), 2);
    // A centre past every value walks left only.
    EXPECT_DOUBLE_EQ(ColourSky::MedianAbsoluteDeviation(sorted, 0, 6, 20), 13);
    // Within a window of the two middle values k is 1: the nearer one.
    EXPECT_DOUBLE_EQ(ColourSky::MedianAbsoluteDeviation(sorted, 2, 3, 4.75), 0.25);
}

TEST(ColourSky, ClipSortedSkyShedsTheBrightTail) {
    std::vector<float> values = Gaussian(20000, 100, 5, 3);
    for (int k = 0; k < 3000; ++k) {
        // These 3000 values run from 300 to 3299 and would pull a plain mean of the 23000 values
        // to about 322.
        values.push_back(static_cast<float>(300 + k)); // stars and nebulosity
    }
    // The clipping takes its input in ascending order, so the appended tail must be sorted in
    // first.
    std::sort(values.begin(), values.end());
    const auto [level, sigma] = ColourSky::ClipSortedSky(values);
    EXPECT_NEAR(level, 100, 0.3);
    EXPECT_NEAR(sigma, 5, 0.4);
    EXPECT_EQ(ColourSky::ClipSortedSky({}), std::make_pair(0.0, 0.0));
}

TEST(ColourSky, ClipSortedSkyOfAFlatWindowStopsWithNoSigma) {
    const std::vector<float> flat(500, 42.0F);
    const auto [level, sigma] = ColourSky::ClipSortedSky(flat);
    EXPECT_DOUBLE_EQ(level, 42);
    EXPECT_DOUBLE_EQ(sigma, 0);
}

struct SkyCase {
    const char* Label;
    int Width;
    int Height;
    int BlankRows; // rows of no data at the start
    double Level;
    double Sigma;
    bool Measured;
};

class ColourSkyPlanes : public ::testing::TestWithParam<SkyCase> {};

TEST_P(ColourSkyPlanes, MeasureTheSkyOnTheGridOrTheWholePlane) {
    const SkyCase& c = GetParam();
    std::vector<float> plane = Gaussian(static_cast<std::size_t>(c.Width) * c.Height, c.Level, c.Sigma, 11);
    // Exact zeros mark missing data. With 400 of 480 rows blank, counting them as sky would drag a
    // median to 0 instead of 500.
    std::fill(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(c.BlankRows) * c.Width, 0.0F);
    const ChannelSky sky = ColourSky::MeasureSky(plane, c.Width, c.Height);
    if (!c.Measured) {
        // A plane that can't be measured yields the default value, not an exception; Level and
        // Sigma then merely shape the input.
        EXPECT_EQ(sky, ChannelSky{});
        return;
    }
    EXPECT_NEAR(sky.Level, c.Level, 0.05 * c.Sigma + 0.02 * c.Level);
    EXPECT_NEAR(sky.Sigma, c.Sigma, 0.12 * c.Sigma);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColourSkyPlanes,
    ::testing::Values(SkyCase{"Grid", 640, 480, 0, 500, 10, true},
                      SkyCase{"NarrowUsesWholePlane", 64, 1000, 0, 200, 4, true},
                      SkyCase{"MostlyBlankFallsBack", 640, 480, 400, 500, 10, true},
                      SkyCase{"TooFewValues", 30, 30, 0, 100, 2, false},
                      SkyCase{"AllBlank", 200, 200, 200, 100, 2, false}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(ColourSky, SpreadIsTheRobustNoiseOfTheMaskedLuma) {
    const int width = 500;
    const int height = 400;
    const std::vector<float> noise = Gaussian(static_cast<std::size_t>(width) * height, 0, 3, 5);
    std::vector<std::uint8_t> mask(noise.size(), 1);
    // One plane serves as red, green and blue, so the weighted luma keeps its sigma of 3;
    // independent planes would partly average out.
    EXPECT_NEAR(ColourSky::Spread(noise, noise, noise, mask, width, height), 3, 0.1);
    std::fill(mask.begin(), mask.end(), 0);
    // With no pixel left in the mask the spread is 0 and not NaN.
    EXPECT_EQ(ColourSky::Spread(noise, noise, noise, mask, width, height), 0);
}

} // namespace
} // namespace halvorn
