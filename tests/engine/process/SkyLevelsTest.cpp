/*
 * Checks the sky level, noise, restore, pedestal and row-flip functions on small synthetic planes
 * whose right answers are known beforehand. Most planes come from Noisy, which adds seeded
 * Gaussian scatter to a constant level. The multi-plane functions take spans over vectors the test
 * owns, so they change those vectors in place and the vectors must outlive the spans.
 */
#include "process/tools/SkyLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace halvorn::RcAstro {
namespace {

// The seed fixes the generator's sequence, so a failing tolerance can be repeated. The width is
// widened before the multiplication, which keeps the pixel count out of int arithmetic.
std::vector<float> Noisy(int width, int height, float level, float noise, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> scatter(0, noise);
    std::vector<float> plane(static_cast<std::size_t>(width) * height);
    for (float& v : plane) {
        v = level + scatter(random);
    }
    return plane;
}

// A pair of zeros is the answer for "no cell had enough samples". DarkSkyMedian must then fall
// back to the median of the whole plane instead of passing that 0 on.
TEST(SkyLevels, ATinyPlaneHasNoCountingCell) {
    const std::vector<float> plane = Noisy(20, 20, 0.1F, 0.001F, 1);
    EXPECT_EQ(DarkSkyMedianAndSigma(plane, 20, 20), (std::pair<double, double>{0, 0}));
    EXPECT_DOUBLE_EQ(DarkSkyMedian(plane, 20, 20), DataMedian(plane));
}

TEST(SkyLevels, OneCountingCellIsUsedAlone) {
    // 100 x 100: margins 5, inner 90, cells of 11 or 12 pixels, 121 or more samples each; only one cell has data.
    std::vector<float> plane(100 * 100, std::numeric_limits<float>::quiet_NaN());
    for (int y = 5; y < 16; ++y) {
        for (int x = 5; x < 16; ++x) {
            plane[static_cast<std::size_t>(y) * 100 + x] = 0.01F * static_cast<float>((x + y) % 7);
        }
    }
    const auto [level, noise] = DarkSkyMedianAndSigma(plane, 100, 100);
    // The darkest 60 % of the cell's 121 samples (72 values of 0 .. 0.06), their middle value.
    std::vector<float> values;
    for (int y = 5; y < 16; ++y) {
        for (int x = 5; x < 16; ++x) {
            values.push_back(0.01F * static_cast<float>((x + y) % 7));
        }
    }
    // The block holds 18 values of 0, 17 of 0.01 and 16 of 0.02, so index 36 of the sorted list is
    // 0.02. The cut to 72 is 0.6 x 121 = 72.6 rounded down.
    std::sort(values.begin(), values.end());
    values.resize(72);
    EXPECT_FLOAT_EQ(static_cast<float>(level), values[36]);
    EXPECT_GT(noise, 0);
}

TEST(SkyLevels, FindTheLevelAndNoiseOfAPlainSky) {
    const std::vector<float> plane = Noisy(800, 600, 0.2F, 0.004F, 2);
    const auto [level, noise] = DarkSkyMedianAndSigma(plane, 800, 600);
    // The darker part of the darker cells: below the sky, with a noise narrower than the sky's.
    EXPECT_LT(level, 0.2);
    EXPECT_GT(level, 0.19);
    EXPECT_GT(noise, 0.001);
    EXPECT_LT(noise, 0.004);
    EXPECT_NEAR(DataMedian(plane), 0.2, 2e-4);
}

TEST(SkyLevels, JointMediansFallBackPlaneByPlaneWithFewCells) {
    const std::vector<float> red = Noisy(20, 20, 0.3F, 0.001F, 3);
    const std::vector<float> green = Noisy(20, 20, 0.2F, 0.001F, 4);
    const std::vector<float> blue = Noisy(20, 20, 0.1F, 0.001F, 5);
    // Spans don't own their pixels: red, green and blue have to stay alive and unresized while the
    // list is in use.
    const std::vector<std::span<const float>> planes{red, green, blue};
    const std::array<double, 3> levels = JointDarkSkyMedians(planes, 20, 20);
    EXPECT_DOUBLE_EQ(levels[0], DataMedian(red));
    EXPECT_DOUBLE_EQ(levels[2], DataMedian(blue));
}

TEST(SkyLevels, RestoringPutsTheSkiesBackAndLeavesBlanks) {
    std::vector<float> red = Noisy(400, 300, 0.3F, 0.002F, 6);
    std::vector<float> green = Noisy(400, 300, 0.2F, 0.002F, 7);
    std::vector<float> blue = Noisy(400, 300, 0.1F, 0.002F, 8);
    // These views share memory with the planes restored below, so measuring them again later reads
    // the corrected pixels.
    const std::vector<std::span<const float>> before{red, green, blue};
    const std::array<double, 3> levels = JointDarkSkyMedians(before, 400, 300);
    for (float& v : green) {
        v += 0.05F;
    }
    // Zero marks a blank pixel, which the correction of about -0.05 must leave at exactly 0.
    green[0] = 0;
    const std::vector<std::span<float>> planes{red, green, blue};
    const std::array<double, 3> now = RestoreSkyMedians(planes, levels, 400, 300);
    // The returned levels are those found before the correction, hence the 0.05 still in them.
    EXPECT_NEAR(now[1], levels[1] + 0.05, 1e-5);
    const std::array<double, 3> after = JointDarkSkyMedians(before, 400, 300);
    EXPECT_NEAR(after[1], levels[1], 1e-5);
    EXPECT_DOUBLE_EQ(after[0], levels[0]);
    EXPECT_EQ(green[0], 0.0F);
}

TEST(SkyLevels, AStarsPlaneOfZerosStaysUnchanged) {
    std::vector<float> plane(300 * 200, 0.0F);
    const std::vector<std::span<float>> planes{plane};
    ZeroStarsBackgroundPedestal(planes, 300, 200);
    EXPECT_TRUE(std::all_of(plane.begin(), plane.end(), [](float v) { return v == 0; }));
}

// Subtracting the sky level alone would leave about half the noise above zero. More than 54,000 of
// the 60,000 pixels must become 0, so the cut has to lie above the level, yet it may take less
// than 0.03 from the star.
TEST(SkyLevels, ThePedestalOfAStarsPlaneGoesToZero) {
    std::vector<float> plane = Noisy(300, 200, 0.01F, 0.001F, 9);
    plane[150 * 300 + 150] = 0.9F; // a star
    plane[5] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::span<float>> planes{plane};
    ZeroStarsBackgroundPedestal(planes, 300, 200);
    EXPECT_EQ(plane[5], 0.0F);
    EXPECT_GT(plane[150 * 300 + 150], 0.87F);
    const auto zeros = std::count(plane.begin(), plane.end(), 0.0F);
    EXPECT_GT(zeros, static_cast<long>(plane.size() * 9 / 10));
}

// Whole rows change places from top to bottom; the order inside a row stays. With three rows the
// middle one has no partner.
TEST(SkyLevels, FlippingExchangesRowsAndKeepsTheMiddleOne) {
    std::vector<float> plane{1, 2, 3, 4, 5, 6};
    FlipRows(plane, 2, 3);
    EXPECT_EQ(plane, (std::vector<float>{5, 6, 3, 4, 1, 2}));
}

} // namespace
} // namespace halvorn::RcAstro
