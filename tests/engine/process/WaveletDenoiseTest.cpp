/*
 * Tests a denoiser that splits a plane into layers by repeated smoothing, reduces each layer by
 * its own strength and adds the layers up again. The options are first turned into four strengths
 * for brightness and four for colour; a picture with one plane uses the brightness set alone. Most
 * tests run it on seeded random noise and compare the spread before and after. The others pin the
 * smoothing at the border, empty and NaN pixels, progress, threading and stopping.
 */
#include "process/WaveletDenoise.h"

#include "common/OperationErrors.h"
#include "process/DenoiseOptions.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <random>

namespace halvorn {
namespace {

constexpr int Width = 96;
constexpr int Height = 80;

// The seed is fixed, so a test sees the same noise on each run and its limits do not fail by
// chance.
std::vector<float> NoisyPlane(float level, float noise, unsigned seed) {
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
    std::mt19937 random(seed);
    std::normal_distribution<float> values(level, noise);
    for (float& value : plane) {
        value = values(random);
    }
    return plane;
}

// Standard deviation over the columns from x0 up to but not including x1, as the root of the mean
// square less the squared mean. Eight rows at the top and bottom are left out to keep border
// effects away. The column range must not be empty, since the count is a divisor.
double SpreadOf(const std::vector<float>& plane, int x0, int x1) {
    double sum = 0;
    double squares = 0;
    int count = 0;
    for (int y = 8; y < Height - 8; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double v = plane[static_cast<std::size_t>(y) * Width + x];
            sum += v;
            squares += v * v;
            ++count;
        }
    }
    return std::sqrt(squares / count - (sum / count) * (sum / count));
}

// The four values belong to the layers from finest to coarsest.
struct StrengthCase {
    const char* Name;
    DenoiseOptions Options;
    WaveletDenoise::LayerStrengths Luminance;
    WaveletDenoise::LayerStrengths Colour;
};

class WaveletStrengths : public ::testing::TestWithParam<StrengthCase> {};

// Brightness uses the first two layers alone; the last two stay 0 so that larger structures are
// left as they are. Without separation, Strength fills everything and the other fields are
// ignored. Separating by frequency gives brightness one layer each of high and low, and colour two
// of each. Colour takes the intensity values unless it is separated: the Frequency row ignores its
// HfColor of 0.6.
TEST_P(WaveletStrengths, ComeFromTheOptionsBySeparation) {
    EXPECT_EQ(WaveletDenoise::LuminanceStrengths(GetParam().Options), GetParam().Luminance);
    EXPECT_EQ(WaveletDenoise::ColourStrengths(GetParam().Options), GetParam().Colour);
}

INSTANTIATE_TEST_SUITE_P(
    Separations, WaveletStrengths,
    ::testing::Values(
        StrengthCase{"None", {.Strength = 0.4, .HfIntensity = 0.1}, {0.4, 0.4, 0, 0}, {0.4, 0.4, 0.4, 0.4}},
        StrengthCase{"Colour",
                     {.Strength = 0.4, .SeparateColor = true, .HfIntensity = 0.3, .HfColor = 0.6, .LfColor = 0.9},
                     {0.3, 0.3, 0, 0},
                     {0.6, 0.6, 0.6, 0.6}},
        StrengthCase{"Frequency",
                     {.SeparateFrequency = true, .HfIntensity = 0.3, .HfColor = 0.6, .LfIntensity = 0.2},
                     {0.3, 0.2, 0, 0},
                     {0.3, 0.3, 0.2, 0.2}},
        StrengthCase{"Both",
                     {.SeparateColor = true,
                      .SeparateFrequency = true,
                      .HfIntensity = 0.35,
                      .HfColor = 0.55,
                      .LfIntensity = 0.15,
                      .LfColor = 0.5},
                     {0.35, 0.15, 0, 0},
                     {0.55, 0.55, 0.5, 0.5}}),
    [](const auto& info) { return info.param.Name; });

TEST(WaveletDenoise, SmoothingTakesTheEdgePixelPastTheBorder) {
    std::vector<float> row(8, 0.0F);
    row[0] = 1;
    const std::vector<float> smoothed = WaveletDenoise::AtrousSmooth(row, 8, 1, 1);
    // Along the row: 0.375 + 0.25 + 0.0625 of the edge pixel land on it; the column pass sees one row.
    EXPECT_FLOAT_EQ(smoothed[0], 0.6875F);
    // The pixel's left neighbour is the edge at weight 0.25, and the place beyond it repeats the
    // edge at 0.0625, together 0.3125.
    EXPECT_FLOAT_EQ(smoothed[1], 0.3125F);
    EXPECT_FLOAT_EQ(smoothed[2], 0.0625F);
}

// Nothing is removed, so splitting into layers and adding them up must return the input within
// float rounding.
TEST(WaveletDenoise, StrengthZeroGivesThePictureBack) {
    const std::vector<float> plane = NoisyPlane(100, 5, 1);
    const std::vector<std::span<const float>> planes{plane};
    const auto result = WaveletDenoise::Apply(planes, Width, Height, {.Strength = 0}, {}, {});
    for (std::size_t i = 0; i < plane.size(); ++i) {
        EXPECT_NEAR(result[0][i], plane[i], 1e-3);
    }
}

TEST(WaveletDenoise, TakesOutNoiseAndKeepsAnEdge) {
    std::vector<float> plane = NoisyPlane(100, 5, 2);
    for (int y = 0; y < Height; ++y) {
        for (int x = Width / 2; x < Width; ++x) {
            plane[static_cast<std::size_t>(y) * Width + x] += 200;
        }
    }
    const std::vector<std::span<const float>> planes{plane};
    const auto result = WaveletDenoise::Apply(planes, Width, Height, {.Strength = 1}, {}, {});
    // The measured columns end 12 short of the step, so its 200 does not enter the spread. At
    // least 30 percent of the noise must go.
    EXPECT_LT(SpreadOf(result[0], 4, Width / 2 - 12), 0.7 * SpreadOf(plane, 4, Width / 2 - 12));
    // Across the edge the step stays nearly whole.
    double left = 0;
    double right = 0;
    for (int y = 8; y < Height - 8; ++y) {
        left += result[0][static_cast<std::size_t>(y) * Width + Width / 2 - 2];
        right += result[0][static_cast<std::size_t>(y) * Width + Width / 2 + 1];
    }
    // The sums cover 64 rows, which averages out the noise left in single pixels. Of the step of
    // 200, more than 160 must remain between the two columns.
    EXPECT_GT((right - left) / (Height - 16), 160);
}

// Combines four empty rows, one zero in a single plane and one NaN, because the planes are mixed
// during the work and a bad sample in one could reach the others.
TEST(WaveletDenoise, ColourNoiseIsReducedAndEmptyPixelsStayEmpty) {
    std::vector<float> red = NoisyPlane(100, 5, 3);
    std::vector<float> green = NoisyPlane(100, 5, 4);
    std::vector<float> blue = NoisyPlane(100, 5, 5);
    for (int i = 0; i < Width * 4; ++i) {
        red[i] = green[i] = blue[i] = 0;
    }
    // One plane at 0 alone is no empty pixel.
    red[Width * 10 + 10] = 0;
    // The NaN must come back at its own place in its own plane and must not spread: the check
    // below looks at the next pixel in green.
    blue[Width * 12 + 12] = std::nanf("");
    const std::vector<std::span<const float>> planes{red, green, blue};
    std::vector<double> reported;
    const auto result = WaveletDenoise::Apply(planes, Width, Height, {.Strength = 0.8},
                                              [&](double fraction) { reported.push_back(fraction); }, {});
    ASSERT_EQ(result.size(), 3u);
    for (int i = 0; i < Width * 4; ++i) {
        ASSERT_EQ(result[0][i], 0.0F);
        ASSERT_EQ(result[1][i], 0.0F);
        ASSERT_EQ(result[2][i], 0.0F);
    }
    EXPECT_NE(result[0][Width * 10 + 10], 0.0F);
    EXPECT_TRUE(std::isnan(result[2][Width * 12 + 12]));
    EXPECT_FALSE(std::isnan(result[1][Width * 12 + 13]));
    // Subtracting green from red cancels the brightness they share and leaves the colour noise.
    // Columns 20 to 79 keep clear of the two altered pixels, which lie in columns 10 and 12.
    std::vector<float> difference(red.size());
    std::vector<float> before(red.size());
    for (std::size_t i = 0; i < red.size(); ++i) {
        difference[i] = result[0][i] - result[1][i];
        before[i] = red[i] - green[i];
    }
    EXPECT_LT(SpreadOf(difference, 20, 80), 0.6 * SpreadOf(before, 20, 80));
    // The exact steps are pinned: they rise and end at 1, so a progress bar does not jump back.
    EXPECT_EQ(reported, (std::vector<double>{0.1, 0.4, 0.7, 0.95, 1}));
}

// The two calls differ in their colour strengths alone, and the results must match exactly, since
// one plane has no colour to smooth.
TEST(WaveletDenoise, AMonoPictureIgnoresTheColourStrengths) {
    const std::vector<float> plane = NoisyPlane(50, 3, 6);
    const std::vector<std::span<const float>> planes{plane};
    const auto plain = WaveletDenoise::Apply(planes, Width, Height, {.SeparateColor = true, .HfIntensity = 0.5}, {}, {});
    const auto coloured = WaveletDenoise::Apply(
        planes, Width, Height, {.SeparateColor = true, .HfIntensity = 0.5, .HfColor = 1, .LfColor = 1}, {}, {});
    EXPECT_EQ(plain, coloured);
}

// On an even ramp the symmetric kernel gives each inner pixel its own value back. Just the two
// columns at each border differ, and those few must not count as noise.
TEST(WaveletDenoise, ALayerWithoutNoisePassesUnchanged) {
    std::vector<float> ramp(static_cast<std::size_t>(Width) * Height);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<float>(i % Width);
    }
    const std::vector<float> smoothed = WaveletDenoise::AtrousSmooth(ramp, Width, Height, 1);
    // Exact zero is a fair demand: the ramp holds small whole numbers and the weights are sums of
    // powers of two, so no rounding enters.
    EXPECT_EQ(WaveletDenoise::LayerNoise(ramp, smoothed), 0.0);
    const std::vector<float> result =
        WaveletDenoise::Denoise(ramp, Width, Height, {1, 0, 0, 0}, std::nullopt, {});
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        EXPECT_NEAR(result[i], ramp[i], 1e-3);
    }
}

TEST(WaveletDenoise, GivesTheSameResultOnOneThreadAndOnManyAndStopsWhenAsked) {
    const std::vector<float> red = NoisyPlane(100, 5, 7);
    const std::vector<float> green = NoisyPlane(90, 5, 8);
    const std::vector<float> blue = NoisyPlane(80, 5, 9);
    const std::vector<std::span<const float>> planes{red, green, blue};
    std::vector<std::vector<float>> single;
    // An arena of one slot keeps all parallel loops inside the call on this thread; the second
    // call uses the default threads. The results are compared exactly.
    tbb::task_arena(1).execute([&] { single = WaveletDenoise::Apply(planes, Width, Height, {}, {}, {}); });
    EXPECT_EQ(WaveletDenoise::Apply(planes, Width, Height, {}, {}, {}), single);
    std::stop_source stop;
    stop.request_stop();
    // The stop was requested before the start, so the call must throw and not return a
    // half-finished picture.
    EXPECT_THROW(WaveletDenoise::Apply(planes, Width, Height, {}, {}, stop.get_token()), Cancelled);
}

} // namespace
} // namespace halvorn
