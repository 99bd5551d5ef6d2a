/*
 * Checks how a picture is lined up with a reference by matching their stars. The fixture holds a
 * list of reference stars and two picture planes; each test picks a transform, AlignSeenThrough
 * derives the picture's star list from it, and the test checks the outcome, the message and the
 * redrawn planes. The planes contain no stars themselves, so the move comes from the star lists
 * alone.
 */
#include "process/PictureAlignment.h"

#include "common/NumberCulture.h"
#include "support/RegistrationStars.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace halvorn;
using halvorn::testing::FrameStarsOf;
using halvorn::testing::RandomReferenceStars;
using halvorn::testing::Turn;
using Outcome = PictureAlign::Alignment::Outcome;

constexpr int Width = 240;
constexpr int Height = 180;

// Fills the plane row by row, the layout At() reads. The plain function pointer accepts only
// lambdas that capture nothing.
std::vector<float> Plane(float (*value)(int x, int y)) {
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            plane[static_cast<std::size_t>(y) * Width + x] = value(x, y);
        }
    }
    return plane;
}

float At(const std::vector<float>& plane, int x, int y) {
    return plane[static_cast<std::size_t>(y) * Width + x];
}

class PictureAlignmentTest : public ::testing::Test {
protected:
    // Derives the picture's stars from m_reference at the time of the call, so a test that changes
    // the reference must do so first. The fixed seed repeats the same stars in each run.
    PictureAlign::Alignment AlignSeenThrough(const SimilarityTransform& referenceToPicture) const {
        const std::vector<Star> pictureStars =
            FrameStarsOf(m_reference, {.ReferenceToFrame = referenceToPicture, .Seed = 3});
        return PictureAlign::Align(m_planes, pictureStars, m_reference, Width, Height, NumberCulture::Invariant());
    }

    std::vector<Star> m_reference = RandomReferenceStars(80, Width, Height, 11);
    // The first plane is a slope that starts at 100. The second swings around zero from -0.5 to
    // 0.5: at (1, 0) it holds (7 % 11 - 5) * 0.1 = 0.2.
    std::vector<std::vector<float>> m_planes{
        Plane([](int x, int y) { return 100.0f + 0.01f * static_cast<float>(x) + 0.02f * static_cast<float>(y); }),
        Plane([](int x, int y) { return static_cast<float>((x * 7 + y * 13) % 11 - 5) * 0.1f; })};
};

// A shift of 0.2 px still counts as the same pixels, and no planes come back, so a caller must
// look at Result before using them.
TEST_F(PictureAlignmentTest, SamePixelsNeedNoMove) {
    for (const SimilarityTransform& turn : {Turn(0, 1, 0, 0), Turn(0, 1, 0.2, 0)}) {
        const PictureAlign::Alignment alignment = AlignSeenThrough(turn);
        EXPECT_EQ(alignment.Result, Outcome::InPlace);
        EXPECT_EQ(alignment.Message, "The pictures are on the same pixels.");
        EXPECT_TRUE(alignment.Planes.empty());
    }
}

TEST_F(PictureAlignmentTest, TooFewStarsLeaveNothing) {
    // Shortened before the call, so that both star lists are built from eight stars.
    m_reference.resize(8);
    const PictureAlign::Alignment alignment = AlignSeenThrough(Turn(0, 1, 4, 1));
    EXPECT_EQ(alignment.Result, Outcome::Unmatched);
    EXPECT_EQ(alignment.Message, "Too few stars match to line the pictures up.");
    EXPECT_TRUE(alignment.Planes.empty());
}

TEST_F(PictureAlignmentTest, ShiftedPictureIsDrawnOntoTheReference) {
    const PictureAlign::Alignment alignment = AlignSeenThrough(Turn(0, 1, 4, 3));
    ASSERT_EQ(alignment.Result, Outcome::Moved);
    // The distance is the length of the shift: 4 and 3 give 5. The number of stars is taken from
    // the result because it depends on the matching.
    EXPECT_EQ(alignment.Message, fmt::format("Lined up on {} stars (moved 5 px, turned 0°).", alignment.Inliers));
    ASSERT_EQ(alignment.Planes.size(), 2u);
    const std::vector<float>& pedestal = alignment.Planes[0];
    // The reference's pixel (x, y) is the picture's (x + 4, y + 3); the plane is linear, which Lanczos keeps.
    EXPECT_NEAR(At(pedestal, 50, 60), 100.0f + 0.01f * 54 + 0.02f * 63, 2e-3);
    // Column 239 would need the picture's column 243 and row 179 its row 182, both outside 240 by
    // 180, so these pixels are filled with the plane's sky level.
    const double sky = PictureAlign::SkyAndNoise(m_planes[0]).Sky;
    EXPECT_FLOAT_EQ(At(pedestal, Width - 1, 60), static_cast<float>(sky));
    EXPECT_FLOAT_EQ(At(pedestal, 60, Height - 1), static_cast<float>(sky));

    const std::vector<float>& skyFree = alignment.Planes[1];
    // Around a sky near zero the fill is exactly 0, and no redrawn pixel is negative although the
    // source goes down to -0.5.
    EXPECT_EQ(At(skyFree, Width - 1, 60), 0.0f);
    EXPECT_GE(*std::min_element(skyFree.begin(), skyFree.end()), 0.0f);
}

TEST_F(PictureAlignmentTest, TinyTurnIsReportedAsNone) {
    // The shift of 1.5 px alone makes this a move; the turn of 0.004° is rounded to 0° in the
    // message, without a minus sign.
    const PictureAlign::Alignment alignment = AlignSeenThrough(Turn(0.004, 1, 1.5, 0));
    ASSERT_EQ(alignment.Result, Outcome::Moved);
    EXPECT_EQ(alignment.Message, fmt::format("Lined up on {} stars (moved 1.5 px, turned 0°).", alignment.Inliers));
    const PictureAlign::Alignment turned = AlignSeenThrough(Turn(2, 1, 0, 0));
    ASSERT_EQ(turned.Result, Outcome::Moved);
    // The message gives the turn with the opposite sign to the reference-to-picture transform: 2
    // is reported as -2°.
    EXPECT_NE(turned.Message.find("turned -2°"), std::string::npos) << turned.Message;
}

// Fifteen samples are one too few and give a sky of 0. After the insert 18 values count, since the
// 0 and the NaN are skipped; sixteen of them are 5, so the single 7 and 3 move neither the sky nor
// the noise.
TEST(PictureAlignSkyTest, SkyAndNoiseSkipsNoDataAndNeedsSixteenSamples) {
    std::vector<float> plane(15, 5.0f);
    EXPECT_EQ(PictureAlign::SkyAndNoise(plane).Sky, 0);
    plane.insert(plane.end(), {5.0f, 7.0f, 3.0f, 0.0f, std::nanf("")});
    const PictureAlign::SkyLevel level = PictureAlign::SkyAndNoise(plane);
    EXPECT_EQ(level.Sky, 5);
    EXPECT_EQ(level.Noise, 0);
}

} // namespace
