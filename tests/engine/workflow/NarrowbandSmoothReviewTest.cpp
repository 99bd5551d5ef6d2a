/*
 * Checks the live narrowband tuning on a generated three-channel picture. Prepare binds the
 * picture to a palette and reduces it, and each Render applies one set of combine options to that
 * reduced picture and returns it beside the untouched one. The tests compare the two to see which
 * settings have an effect under which palette, then cover refused input and cancellation.
 */
#include "workflow/reviews/NarrowbandSmoothReview.h"

#include "ReviewFields.h"
#include "colour/NarrowbandCombineOptions.h"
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

// A grainy sky with a round nebula, brighter in the first channel.
std::vector<float> Field(float sky, float nebula, unsigned seed) {
    return testing::NebulaField(Width, Height, sky, nebula, 0.01f, seed);
}

PictureMap Inputs() {
    // Each channel has its own seed, so the grain differs between channels instead of being one
    // pattern repeated three times.
    return {{"in", WorkPicture::Of("sho", {Field(0.1f, 0.2f, 1), Field(0.1f, 0.05f, 2), Field(0.1f, 0.02f, 3)},
                                   Width, Height, false)}};
}

StepOptions Settings(const NarrowbandCombineOptions& options) {
    return StepOptions::Of(options, NumberCulture::Invariant());
}

// Only ChromaSmooth is set away from its default, because the defaults alone already change the
// picture: the first test expects equality with these options and a difference with Settings({}).
constexpr NarrowbandCombineOptions Neutral{.ChromaSmooth = 0};

TEST(NarrowbandSmoothReview, TunesThePictureReducedLive) {
    const auto review = NarrowbandSmoothReview::Prepare(Inputs(), ColourPalette::Hoo, {});
    EXPECT_TRUE(review->Live());
    EXPECT_EQ(review->FullWidth(), 0);
    EXPECT_FALSE(review->HasBackground());
    EXPECT_EQ(review->Description(), "The whole picture at reduced size (1200 × 120).");
    const ReviewPictures neutral = review->Render(Settings(Neutral), {}, {});
    ASSERT_TRUE(neutral.After && neutral.Before);
    EXPECT_EQ(neutral.After->Width, 1200);
    EXPECT_EQ(neutral.After->Height, 120);
    // Settings that change nothing draw the before picture again, with the same curve.
    EXPECT_EQ(*neutral.After, *neutral.Before);
    EXPECT_NE(*review->Render(Settings({}), {}, {}).After, *neutral.Before);
    EXPECT_EQ(review->Description(), "The whole picture at reduced size (1200 × 120).");
}

struct PaletteRow {
    const char* Name;
    ColourPalette Palette;
    NarrowbandCombineOptions Options;
    bool Changes;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
    // messages instead of the bytes of the struct.
    friend void PrintTo(const PaletteRow& row, std::ostream* out) { *out << row.Name; }
};

class NarrowbandSmoothReviewPalettes : public ::testing::TestWithParam<PaletteRow> {};

TEST_P(NarrowbandSmoothReviewPalettes, EachLineActsOnlyWhereThePaletteHasIt) {
    const PaletteRow& row = GetParam();
    const auto review = NarrowbandSmoothReview::Prepare(Inputs(), row.Palette, {});
    const ReviewPictures tuned = review->Render(Settings(row.Options), {}, {});
    // One comparison serves both kinds of row: the pictures must differ where Changes is true and
    // be equal where it is false.
    EXPECT_EQ(*tuned.After != *tuned.Before, row.Changes);
}

// ChromaSmooth is 0 in each row, so any difference comes from the one setting under test. The same
// SII gain of 3 changes the Sho picture but not the Hoo one. The names become part of the test
// names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, NarrowbandSmoothReviewPalettes,
    ::testing::Values(PaletteRow{"SiiGainOnSho", ColourPalette::Sho, {.GainSii = 3, .ChromaSmooth = 0}, true},
                      PaletteRow{"SiiGainOnHoo", ColourPalette::Hoo, {.GainSii = 3, .ChromaSmooth = 0}, false},
                      PaletteRow{"SiiSmoothingOnHoo", ColourPalette::Hoo, {.SmoothSii = 1, .ChromaSmooth = 0}, false},
                      PaletteRow{"OiiiGainOnHoo", ColourPalette::Hoo, {.GainOiii = 3, .ChromaSmooth = 0}, true},
                      PaletteRow{"HaSmoothingOnHoo", ColourPalette::Hoo, {.SmoothHa = 1, .ChromaSmooth = 0}, true}),
    [](const auto& info) { return info.param.Name; });

TEST(NarrowbandSmoothReview, RefusesOtherSettingsAndPicturesWithoutColour) {
    const auto review = NarrowbandSmoothReview::Prepare(Inputs(), ColourPalette::Sho, {});
    // The empty braces here are step options that hold no narrowband settings, unlike
    // Settings({}), which wraps default narrowband options and is accepted.
    EXPECT_THROW(review->Render({}, {}, {}), std::invalid_argument);
    const PictureMap mono{{"in", WorkPicture::Of("ha", {Field(0.1f, 0.2f, 1)}, Width, Height, false)}};
    EXPECT_THAT([&] { NarrowbandSmoothReview::Prepare(mono, ColourPalette::Sho, {}); },
                ::testing::ThrowsMessage<InvalidOperation>(
                    ::testing::StrEq("The narrowband tuning needs a colour picture.")));
    EXPECT_THROW(NarrowbandSmoothReview::Prepare({}, ColourPalette::Sho, {}), InvalidOperation);
    std::stop_source stop;
    // The stop is requested before the token is handed over, so both calls below meet it at once
    // and the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(NarrowbandSmoothReview::Prepare(Inputs(), ColourPalette::Sho, stop.get_token()), Cancelled);
    EXPECT_THROW(review->Render(Settings({}), {}, stop.get_token()), Cancelled);
    // A render stopped before it began leaves the session free for the next.
    EXPECT_NO_THROW(review->Render(Settings({}), {}, {}));
}

} // namespace
} // namespace halvorn
