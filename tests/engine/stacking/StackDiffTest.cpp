/*
 * Checks how two stacks of one sky are compared into a gain and a false-colour picture. The tests
 * build noisy pictures from a fixed seed, hand them over as stacks of one plane and read back the
 * gain and the picture's bytes. Stacks that cannot be compared give an empty result, so a test
 * asserts that there is a result before it reads one.
 */
#include "stacking/StackDiff.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

namespace halvorn {
namespace {

// Two noisy stacks of one sky; b is 1.2 times brighter and has extra light in a square at stored rows and
// columns 20..29.
struct Pair {
    std::vector<float> A;
    std::vector<float> B;
};

// The noise is drawn for A and then for B at each pixel from one generator, so another order of
// the two lines would give other pictures.
Pair Stacks(int side) {
    std::mt19937 random(9);
    std::normal_distribution<float> noise(0, 0.5f);
    Pair pair{std::vector<float>(side * side), std::vector<float>(side * side)};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float sky = 100 + 0.3f * x;
            const bool patch = x >= 20 && x < 30 && y >= 20 && y < 30;
            pair.A[y * side + x] = sky + noise(random);
            pair.B[y * side + x] = 1.2f * sky + noise(random) + (patch ? 40.0f : 0.0f);
        }
    }
    return pair;
}

std::optional<StackDiffResult> Diff(const Pair& pair, int size, int side) {
    const std::span<const float> a[] = {pair.A};
    const std::span<const float> b[] = {pair.B};
    return StackDiff::Difference(a, b, size, size, side);
}

TEST(StackDiff, ExtraLightTurnsOrangeAndTheRestStaysNearBlack) {
    const Pair pair = Stacks(60);
    // A side of 2400 is far above the 60 stored pixels, so the picture keeps its 60 columns and
    // the patch keeps its sharp edges.
    const auto result = Diff(pair, 60, 2400);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->Gain, 1.2, 0.1);
    const PreviewImage& picture = *result->Preview;
    ASSERT_EQ(picture.Width, 60);
    // Display row r is stored row 59 - r: stored (25, 25) is displayed at row 34.
    const std::uint8_t* patch = &picture.Pixels[(34 * 60 + 25) * 4];
    EXPECT_EQ(patch[2], 255); // red
    EXPECT_EQ(patch[1], 154); // green
    EXPECT_EQ(patch[0], 60);  // blue
    int farFromBlack = 0;
    for (int r = 0; r < 60; ++r) {
        for (int x = 0; x < 60; ++x) {
            const bool inPatch = x >= 20 && x < 30 && 59 - r >= 20 && 59 - r < 30;
            const std::uint8_t* pixel = &picture.Pixels[(r * 60 + x) * 4];
            if (!inPatch && (pixel[2] > 200 || pixel[0] > 200)) { // beyond three sigma
                ++farFromBlack;
            }
        }
    }
    // The patch takes 100 of the 3600 pixels, which leaves 3500 of sky: 1 % is 35, so 36 is the
    // first count that fails.
    EXPECT_LT(farFromBlack, 36); // 1 % of the sky: the noise's tail
}

TEST(StackDiff, BinsToTheSideAndRefusesGridsOfSevenOrFewer) {
    const Pair pair = Stacks(60);
    const auto binned = Diff(pair, 60, 10);
    ASSERT_TRUE(binned);
    EXPECT_EQ(binned->Preview->Width, 10);
    EXPECT_EQ(binned->Preview->Height, 10);
    // Side 10 makes bins of 6 pixels. Side 8 would need bins of 7.5, and rounded up to 8 they
    // leave 7 whole bins across, which is too few.
    EXPECT_FALSE(Diff(pair, 60, 8));
}

TEST(StackDiff, MismatchedOrFlatStacksAreNotCompared) {
    const Pair pair = Stacks(60);
    const std::span<const float> one[] = {pair.A};
    const std::span<const float> three[] = {pair.B, pair.B, pair.B};
    EXPECT_FALSE(StackDiff::Difference(one, three, 60, 60, 60));
    // The sizes and the plane counts agree here, so the lack of any variation in the picture is
    // the reason for the empty result.
    const std::vector<float> flat(3600, 5.0f);
    const std::span<const float> same[] = {flat};
    EXPECT_FALSE(StackDiff::Difference(same, same, 60, 60, 60));
}

} // namespace
} // namespace halvorn
