/*
 * Runs the colour scaling on a small synthetic layer and checks single pixels of the result. A
 * scaled sample is its distance from the plane's sky times the plane's factor, set back on a sky
 * level; the flag decides whether that level is the plane's own or the one shared by all planes. A
 * stars layer goes through the same call with a sky of zero.
 */
#include "process/StarColourScaling.h"

#include <gtest/gtest.h>

namespace {

using namespace halvorn;

constexpr int Width = 120;
constexpr int Height = 100;

// Pixel 0 is zero in all planes and stands for missing data; pixel 1 is zero in red alone, so it
// must still be scaled.
EditLayer Layer(bool stars) {
    const float sky[3] = {stars ? 0.0f : 0.12f, stars ? 0.0f : 0.1f, stars ? 0.0f : 0.09f};
    EditLayer::PlaneList planes(3, std::vector<float>(Width * Height));
    for (int c = 0; c < 3; ++c) {
        std::fill(planes[c].begin(), planes[c].end(), sky[c]);
        planes[c][50 * Width + 60] = sky[c] + 0.1f; // a star pixel
        planes[c][0] = 0;                           // no data in any plane
    }
    planes[0][1] = 0; // no red alone: still data
    return EditLayer(std::move(planes), Width, Height, 64, stars);
}

TEST(StarColourScalingTest, ScalesAboutTheSkiesAndNeutralisesThem) {
    const EditLayer layer = Layer(false);
    const EditLayer scaled = StarColorCalibration::Scaled(layer, 1.1, 0.9, 64, true);
    const auto& out = scaled.Planes();
    EXPECT_NEAR(out[0][10], 0.1, 1e-6);
    EXPECT_NEAR(out[2][10], 0.1, 1e-6);
    // Red's sky of 0.12 moves to green's 0.1, and the star's 0.1 above it grows to 0.11, giving
    // 0.21.
    EXPECT_NEAR(out[0][50 * Width + 60], 0.1 + 0.1 * 1.1, 1e-6);
    EXPECT_NEAR(out[2][50 * Width + 60], 0.1 + 0.1 * 0.9, 1e-6);
    EXPECT_EQ(out[1], layer.Planes()[1]);
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_EQ(out[2][0], 0.0f);
    // Gives -0.032: a sample below the sky may end negative and is not clipped.
    EXPECT_NEAR(out[0][1], 0.1 - 0.12 * 1.1, 1e-6);
    EXPECT_TRUE(scaled.SkyNeutralized());

    const EditLayer kept = StarColorCalibration::Scaled(layer, 1.1, 0.9, 64, false);
    EXPECT_NEAR(kept.Planes()[0][10], 0.12, 1e-6);
    EXPECT_FALSE(kept.SkyNeutralized());
}

TEST(StarColourScalingTest, StarsLayerIsScaledAboutZeroAndNeverNeutralised) {
    const EditLayer scaled = StarColorCalibration::Scaled(Layer(true), 1.1, 0.9, 64, true);
    EXPECT_NEAR(scaled.Planes()[0][50 * Width + 60], 0.11, 1e-6);
    EXPECT_NEAR(scaled.Planes()[2][50 * Width + 60], 0.09, 1e-6);
    EXPECT_EQ(scaled.Planes()[0][10], 0.0f);
    EXPECT_TRUE(scaled.IsStars());
    EXPECT_FALSE(scaled.SkyNeutralized());
}

} // namespace
