/*
 * Checks how BackgroundPick::Neutralize measures a patch around a picked point and shifts red and
 * blue onto green. The tests pick from a synthetic layer with a slightly coloured sky, an empty
 * band and one star, then compare the returned layer with the input. Picks count rows from the top
 * while planes are stored from the bottom, so a pick at y reads stored row Height - 1 - y.
 */
#include "edit/BackgroundPick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace halvorn {
namespace {

using PlaneList = EditLayer::PlaneList;

constexpr int Width = 600;
constexpr int Height = 400;

// A sky of (0.012, 0.010, 0.009) with a little noise, an empty (all-zero) band of stored rows 0..9 and one bright
// star at (300, 200) from the top.
EditLayer Sky(float red = 0.012f, float green = 0.010f, float blue = 0.009f) {
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0, 0.0002f);
    PlaneList planes(3, std::vector<float>(Width * Height));
    const float sky[3] = {red, green, blue};
    // Rows 0 to 9 keep their zeros, which stand for pixels without data.
    for (int row = 10; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            // The star peaks at 1, about a hundred times the sky, in stored row 400 - 1 - 200 =
            // 199.
            const double star = std::exp(-(std::pow(x - 300, 2) + std::pow(Height - 1 - row - 200, 2)) / 3.0);
            for (int p = 0; p < 3; ++p) {
                planes[p][row * Width + x] = sky[p] + noise(random) + static_cast<float>(star);
            }
        }
    }
    return EditLayer(std::move(planes), Width, Height, 200, false);
}

TEST(BackgroundPick, ShiftsRedAndBlueOntoGreenWherePixelsHoldData) {
    const EditLayer layer = Sky();
    const auto result = BackgroundPick::Neutralize(layer, 300, 200, 200, 0.01, 0.001);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->PatchSize, 13);
    EXPECT_NEAR(result->ShiftRed, 0.002, 1e-4); // the star does not move the medians
    EXPECT_NEAR(result->ShiftBlue, -0.001, 1e-4);
    const PlaneList& before = layer.Planes();
    const PlaneList& after = result->Layer->Planes();
    // The stride of 997 visits a spread of pixels; its first seven stops, up to index 5982, fall
    // in the empty band of 6000 pixels, so both branches run.
    for (std::size_t i = 0; i < before[0].size(); i += 997) {
        if (before[0][i] == 0) {
            EXPECT_EQ(after[0][i], 0);
            EXPECT_EQ(after[2][i], 0);
            continue;
        }
        EXPECT_FLOAT_EQ(after[0][i], before[0][i] - static_cast<float>(result->ShiftRed));
        EXPECT_FLOAT_EQ(after[1][i], before[1][i]);
        EXPECT_FLOAT_EQ(after[2][i], before[2][i] - static_cast<float>(result->ShiftBlue));
    }
    EXPECT_TRUE(result->Layer->SkyNeutralized());
    EXPECT_EQ(layer.Planes()[0][Width * 20], before[0][Width * 20]); // the input is untouched
}

TEST(BackgroundPick, JudgesTheSkyOnlyWithAUsableSkyLevel) {
    const EditLayer bright = Sky(0.017f, 0.017f, 0.017f);
    // The patch is 0.007 above the given sky level, seven times the given sigma, and is not taken
    // for sky. A sigma of NaN or 0 allows no such judgement, and the verdict stays true.
    EXPECT_FALSE(BackgroundPick::Neutralize(bright, 100, 100, 200, 0.01, 0.001)->LooksLikeSky);
    EXPECT_TRUE(BackgroundPick::Neutralize(bright, 100, 100, 200, 0.01, NAN)->LooksLikeSky);
    EXPECT_TRUE(BackgroundPick::Neutralize(bright, 100, 100, 200, 0.01, 0)->LooksLikeSky);
    EXPECT_TRUE(BackgroundPick::Neutralize(bright, 100, 100, 200, 0.02, 0.001)->LooksLikeSky);
}

TEST(BackgroundPick, NothingIsPickedFromMonoPicturesOrEmptyPatches) {
    EXPECT_FALSE(BackgroundPick::Neutralize(
        EditLayer(PlaneList(1, std::vector<float>(Width * Height, 0.01f)), Width, Height, 200, false), 100, 100, 200,
        0.01, 0.001));
    const EditLayer layer = Sky();
    // Row 397 from the top is stored row 2. A square of 13 reaches six rows either way, at most to
    // row 8, and so finds no data.
    EXPECT_FALSE(BackgroundPick::Neutralize(layer, 300, Height - 3, 200, 0.01, 0.001)); // the empty rows
    EXPECT_FALSE(BackgroundPick::Neutralize(layer, -5000, 5000, 200, 0.01, 0.001));
    // 3 pixels from the left edge the square is cut at column 0 and still measures.
    EXPECT_EQ(BackgroundPick::Neutralize(layer, 3, 100, 200, 0.01, 0.001)->PatchSize, 13);
}

TEST(BackgroundPick, TheStretchBaselineTakesThePickedSkyAsItsFloor) {
    EditLayer layer = Sky();
    const auto sample = std::make_shared<const std::vector<float>>(std::vector<float>{1.0f, 0.01f});
    layer.SetSkyBaseline({.Sample = sample, .SkyMed = 0.02, .SkySig = 0.001, .ChannelScale = 1.2});
    const auto result = BackgroundPick::Neutralize(layer, 100, 100, 200, 0.01, 0.001);
    ASSERT_TRUE(result && result->Layer->SkyBaseline());
    // Pointer equality shows that the new layer shares the sample instead of copying it.
    EXPECT_EQ(result->Layer->SkyBaseline()->Sample, sample);
    // The measured green, near 0.010, takes the place of the 0.02 set above.
    EXPECT_DOUBLE_EQ(result->Layer->SkyBaseline()->SkyMed, result->Green);
    EXPECT_DOUBLE_EQ(result->Layer->SkyBaseline()->ChannelScale, 1.2);
}

TEST(BackgroundPick, MedianIsTheUpperMiddleAndSigmaScalesTheMad) {
    std::vector<float> values{4, 1, 3, 2};
    // With an even count the upper of the two middle values is taken, 3 and not 2.5.
    EXPECT_EQ(BackgroundPick::Median(values), 3);
    std::vector<float> spread{1, 2, 3, 4, 100};
    const auto [median, sigma] = BackgroundPick::MedianAndSigma(spread);
    EXPECT_EQ(median, 3);
    // The deviations from 3 are 2, 1, 0, 1 and 97; their median is 1, so the outlier of 100 has no
    // effect on sigma.
    EXPECT_DOUBLE_EQ(sigma, 1.4826);
}

} // namespace
} // namespace halvorn
