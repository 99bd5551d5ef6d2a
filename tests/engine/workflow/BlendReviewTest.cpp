/*
 * Checks the live review of blending an Ha picture into a colour picture. Prepare takes the two
 * from a map under the keys "rgb" and "ha" and throws if one is missing or their sizes differ.
 * Render then blends the reduced pictures with the settings handed to it and returns the state
 * before and after.
 */
#include "workflow/reviews/BlendReview.h"

#include "ReviewFields.h"
#include "colour/HaBlendOptions.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace halvorn {
namespace {

constexpr int Width = 2400;
constexpr int Height = 240;

// A sky with noise and a round nebula that glows brighter in Ha than in the colour picture.
std::vector<float> Field(float sky, float nebula, unsigned seed) {
    return testing::NebulaField(Width, Height, sky, nebula, 0.004f, seed);
}

// The planes get seeds of their own, so that they do not share one noise pattern. The map is built
// anew at each call, so a test may erase or replace an entry without touching the others.
PictureMap Inputs() {
    return {{"rgb", WorkPicture::Of("rgb", {Field(0.1f, 0.02f, 1), Field(0.1f, 0.01f, 2), Field(0.1f, 0.01f, 3)},
                                    Width, Height, false)},
            {"ha", WorkPicture::Of("ha", {Field(0.05f, 0.2f, 4)}, Width, Height, false, {{"k", 1.0}})}};
}

TEST(BlendReview, BlendsTheReducedPicturesLive) {
    const auto review = BlendReview::Prepare(Inputs(), NumberCulture::Invariant(), {});
    EXPECT_TRUE(review->Live());
    EXPECT_EQ(review->Description(), "The whole picture at reduced size (1200 × 120).");
    const ReviewPictures pictures =
        review->Render(StepOptions::Of(HaBlendOptions{}, NumberCulture::Invariant()), {}, {});
    ASSERT_TRUE(pictures.After && pictures.Before);
    EXPECT_EQ(pictures.After->Width, 1200);
    EXPECT_EQ(pictures.After->Height, 120);
    EXPECT_NE(*pictures.After, *pictures.Before);
    // Renders follow one another without harm.
    EXPECT_EQ(*review->Render(StepOptions::Of(HaBlendOptions{}, NumberCulture::Invariant()), {}, {}).After,
              *pictures.After);
}

TEST(BlendReview, RefusesOtherSettingsAndMissingOrMismatchedLines) {
    const auto review = BlendReview::Prepare(Inputs(), NumberCulture::Invariant(), {});
    // Empty step options hold no HaBlendOptions. Wrong settings give invalid_argument, while
    // unusable pictures give InvalidOperation, and callers can tell the two apart.
    EXPECT_THROW(review->Render({}, {}, {}), std::invalid_argument);
    PictureMap noHa = Inputs();
    noHa.erase("ha");
    EXPECT_THROW(BlendReview::Prepare(noHa, NumberCulture::Invariant(), {}), InvalidOperation);
    PictureMap smallHa = Inputs();
    smallHa["ha"] = WorkPicture::Of("ha", {std::vector<float>(100, 0.1f)}, 10, 10, false);
    EXPECT_THROW(BlendReview::Prepare(smallHa, NumberCulture::Invariant(), {}), InvalidOperation);
}

} // namespace
} // namespace halvorn
