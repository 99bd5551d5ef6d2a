/*
 * Checks how stars are found and their colours measured, on a synthetic field with planted
 * positions, brightness and colour ratios. SkyOf first gives the sky level and noise of the three
 * planes together, and MeasureStarList takes both to find stars and returns their ratios, or
 * nothing when the picture is unsuitable. ChannelSky and SaturationCeiling are tested on their own
 * at the end.
 */
#include "process/StarColourMeasure.h"

#include "common/OperationErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace halvorn;
using namespace halvorn::StarColorCalibration;

constexpr int Width = 220;
constexpr int Height = 160;
constexpr double Sky = 0.1;

// Unsaturated stars on a 20-pixel grid, red 1.2 and blue 0.8 times green, on a sky with a little noise (none for a stars layer).
std::vector<std::vector<float>> Field(int stars, bool starsLayer = false) {
    std::mt19937 random(9);
    std::normal_distribution<float> noise(0, 0.001f);
    std::vector<std::vector<float>> planes(3, std::vector<float>(static_cast<std::size_t>(Width) * Height));
    for (std::size_t i = 0; i < planes[0].size(); ++i) {
        for (auto& plane : planes) {
            // The planes draw their noise separately, so it is independent between channels; the
            // noise expected of SkyOf rests on this.
            plane[i] = starsLayer ? 0.0f : static_cast<float>(Sky) + noise(random);
        }
    }
    const double colour[3] = {1.2, 1.0, 0.8};
    for (int s = 0; s < stars; ++s) {
        // Nine stars to a row, with centres off the pixel grid by 0.3 and -0.2 so that the
        // centroids are tested on fractions of a pixel. The peaks rise with s, which makes the
        // last star the brightest.
        const double cx = 30 + 20 * (s % 9) + 0.3;
        const double cy = 30 + 20 * (s / 9) - 0.2;
        const double peak = 0.2 + 0.01 * s;
        // Six pixels are four times the star's sigma of 1.5. The profile has fallen to about
        // 0.0003 of its peak there, so cutting it off leaves no visible edge.
        for (int y = static_cast<int>(cy) - 6; y <= static_cast<int>(cy) + 6; ++y) {
            for (int x = static_cast<int>(cx) - 6; x <= static_cast<int>(cx) + 6; ++x) {
                const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                for (int c = 0; c < 3; ++c) {
                    planes[c][static_cast<std::size_t>(y) * Width + x] +=
                        static_cast<float>(colour[c] * peak * std::exp(-r2 / (2 * 1.5 * 1.5)));
                }
            }
        }
    }
    // A clipped star, as every real frame has, sets the largest values.
    for (int y = 138; y <= 142; ++y) {
        for (int x = 198; x <= 202; ++x) {
            for (auto& plane : planes) {
                plane[static_cast<std::size_t>(y) * Width + x] = 5.0f;
            }
        }
    }
    return planes;
}

TEST(StarColourMeasureTest, MeasuresTheColoursOfTwentyStarsOrNone) {
    const std::vector<std::vector<float>> twenty = Field(20);
    const SkyNoise sky = SkyOf(twenty, Width, Height);
    EXPECT_NEAR(sky.Sky, Sky, 1e-3);
    // Independent noise adds in squares under the luminance weights: the root of the summed
    // squares is about 0.75, so 0.001 per plane becomes about 0.00075.
    EXPECT_NEAR(sky.Noise, 0.001 * std::sqrt(0.2126 * 0.2126 + 0.7152 * 0.7152 + 0.0722 * 0.0722), 2e-4);
    const auto samples = MeasureStarList(twenty, Width, Height, false, sky.Sky, sky.Noise, {});
    ASSERT_TRUE(samples);
    ASSERT_EQ(samples->size(), 20u);
    for (const StarColorSample& sample : *samples) {
        EXPECT_NEAR(sample.Rg, 1.2, 0.02);
        EXPECT_NEAR(sample.Bg, 0.8, 0.02);
        // A 5 x 5 window pulls the centroid a little towards the peak pixel.
        EXPECT_NEAR(sample.X - std::round(sample.X - 0.3), 0.3, 0.15);
    }
    // The brightest star comes first.
    EXPECT_NEAR(samples->front().X, 30 + 20 * (19 % 9) + 0.3, 0.15);

    EXPECT_FALSE(MeasureStarList(Field(19), Width, Height, false, sky.Sky, sky.Noise, {}));
}

TEST(StarColourMeasureTest, StarsLayerHasNoSkyAndSmallOrMonoLayersGiveNone) {
    const std::vector<std::vector<float>> field = Field(25);
    const SkyNoise sky = SkyOf(field, Width, Height);
    // The sky passed in is about 0.1 although this layer's background is 0. Subtracting it would
    // spoil the ratio of 1.2, so the flag for a stars layer must keep it out of the measurement.
    const auto stars = MeasureStarList(Field(25, true), Width, Height, true, sky.Sky, sky.Noise, {});
    ASSERT_TRUE(stars);
    EXPECT_EQ(stars->size(), 25u);
    EXPECT_NEAR(stars->front().Rg, 1.2, 1e-3);

    EXPECT_FALSE(MeasureStarList({field[0]}, Width, Height, false, sky.Sky, sky.Noise, {}));
    const std::vector<std::vector<float>> small(3, std::vector<float>(31 * 40, 0.1f));
    // The shorter side of 31 pixels is too small to measure, and the answer is an empty result,
    // not an exception.
    EXPECT_FALSE(MeasureStarList(small, 31, 40, false, 0.1, 0.001, {}));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(MeasureStarList(field, Width, Height, false, sky.Sky, sky.Noise, stop.get_token()), Cancelled);
}

TEST(StarColourMeasureTest, SaturatedStarsAreLeftOut) {
    std::vector<std::vector<float>> field = Field(21);
    // A clipped star: a flat top at the largest value in all three planes.
    for (int y = 118; y <= 122; ++y) {
        for (int x = 178; x <= 182; ++x) {
            for (auto& plane : field) {
                plane[static_cast<std::size_t>(y) * Width + x] = 5.0f;
            }
        }
    }
    const SkyNoise sky = SkyOf(field, Width, Height);
    const auto samples = MeasureStarList(field, Width, Height, false, sky.Sky, sky.Noise, {});
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->size(), 21u);
    for (const StarColorSample& sample : *samples) {
        EXPECT_GT(std::hypot(sample.X - 180, sample.Y - 120), 5);
    }
}

TEST(StarColourMeasureTest, ChannelSkyComesFromTheDarkestCells) {
    std::vector<std::vector<float>> field = Field(10);
    // Just the red plane is raised, so its sky goes from 0.1 to 0.15 while the blue one must stay
    // at 0.1: channels are measured separately.
    for (float& value : field[0]) {
        value += 0.05f; // a red cast of the sky
    }
    EXPECT_NEAR(ChannelSky(field, 0, Width, Height), 0.15, 2e-3);
    EXPECT_NEAR(ChannelSky(field, 2, Width, Height), 0.1, 2e-3);
    const std::vector<float> flat(Width * Height, 2.0f);
    // The ceiling follows the data instead of assuming a maximum of 1: for a plane at 2.0 it is
    // 1.7.
    EXPECT_DOUBLE_EQ(SaturationCeiling(flat, Width, Height, 2.0), 0.85 * 2.0);
}

} // namespace
