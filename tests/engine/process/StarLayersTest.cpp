/*
 * Checks the two halves of a round trip: a stars layer is added to a picture, a tool changes the
 * joined planes, and the change is then divided between sky and stars. The division needs the same
 * picture and stars that were joined, the joined planes as the tool received them, and the planes
 * it returned. Each sample is handled by itself, so most cases place their numbers in the first
 * pixel. Threading and mismatched sizes are covered at the end.
 */
#include "process/StarLayers.h"

#include "edit/EditLayer.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <string>

namespace halvorn {
namespace {

constexpr int Width = 4;
constexpr int Height = 1;

EditLayer Layer(StarLayers::PlaneList planes, bool isStars) {
    return EditLayer(std::move(planes), Width, Height, 64, isStars);
}

TEST(StarLayers, AOnePlaneStarsLayerJoinsEveryColourPlane) {
    const EditLayer picture = Layer({{1, 2, 3, 4}, {10, 20, 30, 40}, {100, 200, 300, 400}}, false);
    const EditLayer stars = Layer({{0.5f, 0, 0, 1}}, true);
    const StarLayers::PlaneList joined = StarLayers::WithStars(picture, stars);
    EXPECT_EQ(joined, (StarLayers::PlaneList{{1.5f, 2, 3, 5}, {10.5f, 20, 30, 41}, {100.5f, 200, 300, 401}}));
}

// One sample's values before and after the split. The change is After minus Before; the stars take
// the fraction Star / Before of it, and the sky takes the rest.
struct SplitRow {
    std::string Name;
    float Sky;
    float Star;
    float Before; // the joined sample the tool was given
    float After;
    float NewSky;
    float NewStar;
};

class StarLayersSplit : public ::testing::TestWithParam<SplitRow> {};

// HalfAndHalf: the change is 0.4 and the star fraction 0.2 / 0.4, so both sides gain 0.2 and end
// at 0.4. In StarsAboveTheJoinedValue the fraction 0.5 / 0.4 is held at 1: the stars take the
// whole 0.4 and the sky keeps 0.1.
TEST_P(StarLayersSplit, SharesTheChangeByTheStarFraction) {
    const SplitRow& row = GetParam();
    const EditLayer picture = Layer({{row.Sky, 1, 1, 1}}, false);
    const EditLayer stars = Layer({{row.Star, 0, 0, 0}}, true);
    const auto [sky, star] = StarLayers::SplitSharpened(picture, stars, {{row.Before, 1, 1, 1}},
                                                        {{row.After, 1, 1, 1}});
    EXPECT_FLOAT_EQ(sky[0][0], row.NewSky);
    EXPECT_FLOAT_EQ(star[0][0], row.NewStar);
    // Comparing floats takes -0 and 0 as equal, so the sign needs its own check. In the
    // NegativeZero row a change of -0.1 times a star fraction of 0 would give -0.
    EXPECT_FALSE(std::signbit(sky[0][0]));
    EXPECT_FALSE(std::signbit(star[0][0]));
}

// PushedBelowZero would leave -0.2 on each side and is held at 0. A joined value of at most
// 0.0000001 is too small to divide by, so the whole change goes to the sky.
INSTANTIATE_TEST_SUITE_P(
    Samples, StarLayersSplit,
    ::testing::Values(SplitRow{"AllSky", 0.2f, 0, 0.2f, 0.3f, 0.3f, 0},
                      SplitRow{"SkyAtMostATenMillionth", 0, 0.00000005f, 0.0000001f, 0.5f, 0.4999999f, 0.00000005f},
                      SplitRow{"AllStar", 0, 0.4f, 0.4f, 0.6f, 0, 0.6f},
                      SplitRow{"StarsAboveTheJoinedValue", 0.1f, 0.5f, 0.4f, 0.8f, 0.1f, 0.9f},
                      SplitRow{"HalfAndHalf", 0.2f, 0.2f, 0.4f, 0.8f, 0.4f, 0.4f},
                      SplitRow{"PushedBelowZero", 0.1f, 0.1f, 0.2f, -0.4f, 0, 0},
                      SplitRow{"NegativeZero", 0.1f, 0, 0.1f, 0.0f, 0, 0}),
    [](const auto& info) { return info.param.Name; });

// The single stars plane has to be split once per colour, since each plane has its own star
// fraction. In the last plane the joined 4 becomes 8; the stars take a quarter of the change and
// reach 2, the sky goes from 3 to 6.
TEST(StarLayers, AOnePlaneStarsLayerComesBackWithEveryColourPlane) {
    const EditLayer picture = Layer({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}, false);
    const EditLayer stars = Layer({{1, 0, 0, 0}}, true);
    const StarLayers::PlaneList joined = StarLayers::WithStars(picture, stars);
    StarLayers::PlaneList sharpened = joined;
    for (auto& plane : sharpened) {
        plane[0] *= 2;
    }
    const auto [sky, star] = StarLayers::SplitSharpened(picture, stars, joined, sharpened);
    ASSERT_EQ(star.size(), 3u);
    // Plane p's star share is 1 / (p + 2) of its doubled joined value p + 2.
    EXPECT_FLOAT_EQ(star[0][0], 2);
    EXPECT_FLOAT_EQ(star[2][0], 2);
    EXPECT_FLOAT_EQ(sky[2][0], 6);
}

TEST(StarLayers, TheResultIsTheSameOnOneThreadAsOnMany) {
    constexpr int Wide = 1000;
    StarLayers::PlaneList planes(3, std::vector<float>(Wide * 7));
    for (std::size_t i = 0; i < planes[0].size(); ++i) {
        planes[0][i] = static_cast<float>(i % 13) * 0.1f;
        planes[1][i] = static_cast<float>(i % 7) * 0.2f;
        planes[2][i] = static_cast<float>(i % 5) * 0.3f;
    }
    const EditLayer picture(planes, Wide, 7, 64, false);
    const EditLayer stars({planes[1]}, Wide, 7, 64, true);
    const auto many = StarLayers::SplitSharpened(picture, stars, StarLayers::WithStars(picture, stars), planes);
    // The limit holds while this object lives, so the unrestricted result has to be computed
    // before it. The comparison is exact: no sample may depend on how the rows are shared out.
    const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    EXPECT_EQ(StarLayers::SplitSharpened(picture, stars, StarLayers::WithStars(picture, stars), planes), many);
}

TEST(StarLayers, PlanesThatDoNotFitAreRefused) {
    const EditLayer picture = Layer({{1, 1, 1, 1}}, false);
    const EditLayer stars = Layer({{0, 0, 0, 0}}, true);
    // The sharpened plane has two samples where the layers have four; the next call has no joined
    // plane at all. Both must throw before any sample is read.
    EXPECT_THROW(StarLayers::SplitSharpened(picture, stars, {{1, 1, 1, 1}}, {{1, 1}}), std::invalid_argument);
    EXPECT_THROW(StarLayers::SplitSharpened(picture, stars, {}, {{1, 1, 1, 1}}), std::invalid_argument);
    const EditLayer wider({{0, 0, 0, 0, 0, 0, 0, 0}}, 8, 1, 64, true);
    EXPECT_THROW(StarLayers::WithStars(picture, wider), std::invalid_argument);
}

} // namespace
} // namespace halvorn
