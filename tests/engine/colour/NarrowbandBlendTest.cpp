/*
 * Checks the blending of Ha, and optionally OIII, into an RGB star field. Prepare matches the line
 * to the picture and says in a note how it did so; Apply then turns the plan and a set of options
 * into new planes. Most tests share a synthetic scene with different skies and an emission patch,
 * so that line light, starlight and sky can be told apart in the result. The rest cover refusal,
 * cancellation, smoothing radii and the options type.
 */
#include "colour/NarrowbandBlend.h"

#include "support/ColourField.h"
#include "colour/NarrowbandStatistics.h"
#include "common/NumberCulture.h"
#include "display/ColourRender.h"
#include "common/OperationErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halvorn {
namespace {

using testing::ColourField;

// Means that the caller has no star ratio. Prepare then matches by the background, or by sky noise
// if the Ha plane is empty.
constexpr double NoRatio = std::numeric_limits<double>::quiet_NaN();

// A colour picture of one star field with a patch of Ha emission in its middle.
struct Scene {
    ColourField Field{.Width = 240, .Height = 200, .StarCount = 40};
    std::vector<float> Red, Green, Blue, Ha, Oiii;

    // The skies of 120, 100 and 80 make green the middle one, on which the outputs are expected to
    // settle. Different seeds keep the noise of the planes independent.
    Scene() {
        Red = Field.Plane(120, 1, 2, 1, 1);
        Green = Field.Plane(100, 1, 2, 1, 2);
        Blue = Field.Plane(80, 1, 2, 1, 3);
        Ha = Field.Plane(50, 0.3, 2, 1, 4);
        Oiii = Field.Plane(60, 0.3, 2, 1, 5);
        for (int y = 80; y < 120; ++y) {
            for (int x = 100; x < 140; ++x) {
                // Rows 80 to 119 and columns 100 to 139 are 1600 of 48000 pixels, too few to shift
                // the sky measurement much.
                Ha[static_cast<std::size_t>(y) * Field.Width + x] += 60;
            }
        }
    }

    NarrowbandBlend::Plan Prepare(double haRatio, bool withOiii = false) const {
        const std::vector<std::span<const float>> rgb{Red, Green, Blue};
        // The explicit optional is needed because a span and std::nullopt have no common type for
        // the conditional operator.
        return NarrowbandBlend::Prepare(rgb, Ha, haRatio, Field.Width, Field.Height, 1,
                                        withOiii ? std::optional<std::span<const float>>(Oiii) : std::nullopt, NoRatio,
                                        NumberCulture::Invariant());
    }
};

TEST(NarrowbandBlend, PrepareRefusesAPictureWithoutThreePlanes) {
    const Scene scene;
    const std::vector<std::span<const float>> two{scene.Red, scene.Green};
    EXPECT_THAT(
        [&] {
            NarrowbandBlend::Prepare(two, scene.Ha, NoRatio, scene.Field.Width, scene.Field.Height, 1, std::nullopt,
                                     NoRatio, NumberCulture::Invariant());
        },
        ::testing::ThrowsMessage<std::invalid_argument>(
            ::testing::StrEq("The picture to blend into needs red, green and blue.")));
}

struct MatchCase {
    const char* Label;
    double StarRatio;
    const char* Note;
};

class HaMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(HaMatching, ScalesTheLineAndItsShareAsTheRatioAllows) {
    Scene scene;
    scene.Ha = scene.Field.Plane(100, 1, 2, 1, 1); // the red's noise to the bit: g = 1
    scene.Red = scene.Field.Plane(120, 1, 2, 1, 1);
    // The figures fit a continuum share of ratio times scale: 0.5 * 1.15 = 0.575, shown as 0.58,
    // while 5 * 0.15 = 0.75 is cut to the limit of 0.70.
    EXPECT_EQ(scene.Prepare(GetParam().StarRatio).Note(), GetParam().Note);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HaMatching,
    ::testing::Values(MatchCase{"HalfKeepsTheScale", 0.5, "Ha matched to the red (\u00d71.15, continuum \u00d70.58)."},
                      MatchCase{"FiveClampsBoth", 5, "Ha matched to the red (\u00d70.15, continuum \u00d70.70)."}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(NarrowbandBlend, AnEmptyHaPlaneMatchesBySkyNoiseAndAddsNothing) {
    Scene scene;
    // With neither a star ratio nor data in the line, matching by sky noise is what remains.
    std::fill(scene.Ha.begin(), scene.Ha.end(), 0.0F);
    NarrowbandBlend::Plan plan = scene.Prepare(NoRatio);
    EXPECT_EQ(plan.Note(), "Ha matched to the red by sky noise.");
    const std::vector<NarrowbandBlend::Plane> out = plan.Apply(HaBlendOptions{});
    const double skyRed = NarrowbandStatistics::SkyOf(scene.Red, scene.Field.Width, scene.Field.Height);
    const double skyGreen = NarrowbandStatistics::SkyOf(scene.Green, scene.Field.Width, scene.Field.Height);
    for (const std::size_t i : {0UL, 5000UL, 20000UL}) {
        // With no emission the output red is the input moved from its own sky to that of green,
        // the middle one, so any added line light would show as a difference.
        EXPECT_NEAR(out[0][i], scene.Red[i] - skyRed + skyGreen, 1e-3) << i;
    }
}

TEST(NarrowbandBlend, EmissionGoesIntoRedOnOnePedestal) {
    const Scene scene;
    NarrowbandBlend::Plan plan = scene.Prepare(NoRatio);
    EXPECT_THAT(plan.Note(), ::testing::StartsWith("Ha matched to the red by the background (\u00d7"));
    const std::vector<NarrowbandBlend::Plane> out = plan.Apply(HaBlendOptions{});
    const int width = scene.Field.Width;
    const int height = scene.Field.Height;
    // The sky of every channel sits on the middle input sky (the green's 100).
    for (const NarrowbandBlend::Plane& plane : out) {
        EXPECT_NEAR(NarrowbandStatistics::SkyOf(plane, width, height), 100, 1.0);
    }
    // Column 120, row 100: the middle of the emission patch.
    const std::size_t inside = static_cast<std::size_t>(100) * width + 120;
    // Takes off the input red moved from sky 120 to 100. The pixel's own noise cancels and the
    // remainder is what the blend added; blue is moved from 80 to 100 in the same way.
    const double redGain = out[0][inside] - (scene.Red[inside] - 120 + 100);
    const double blueGain = out[2][inside] - (scene.Blue[inside] - 80 + 100);
    EXPECT_GT(redGain, 20) << "the emission lands in red";
    EXPECT_GT(redGain, 3 * blueGain) << "blue gets only the Balmer share";
    const std::size_t outside = static_cast<std::size_t>(20) * width + 20;
    EXPECT_NEAR(out[0][outside] - (scene.Red[outside] - 120 + 100), 0, 6) << "none outside the patch";
    // The stars' own light in the Ha picture is continuum: their colour stays as it was.
    const auto redOverGreen = [&](std::span<const float> red, std::span<const float> green, const Star& star) {
        // A ratio of two fluxes in the same aperture stays put if both channels brighten alike, so
        // it follows the star's colour.
        return ColourRender::ApertureFlux(red, width, height, star.X, star.Y, 8) /
               ColourRender::ApertureFlux(green, width, height, star.X, star.Y, 8);
    };
    int checked = 0;
    for (const Star& star : scene.Field.Stars()) {
        // The patch reaches 20 pixels from its centre. Skipping stars within 40 leaves room for
        // the aperture of 8 and for the smoothed edge of the emission.
        if (std::abs(star.X - 120) < 40 && std::abs(star.Y - 100) < 40) {
            continue; // in or beside the emission patch
        }
        const double before = redOverGreen(scene.Red, scene.Green, star);
        const double after = redOverGreen(out[0], out[1], star);
        // Stars without a usable flux ratio are passed over, and eight good ones are enough.
        if (std::isfinite(before) && std::isfinite(after) && checked < 8) {
            EXPECT_NEAR(after / before, 1, 0.1) << star.X << ", " << star.Y;
            ++checked;
        }
    }
    // Without this the loop could skip every star and the test would pass without checking a
    // colour.
    EXPECT_EQ(checked, 8);
}

TEST(NarrowbandBlend, OptionsAreClampedWhenApplied) {
    const Scene scene;
    NarrowbandBlend::Plan plan = scene.Prepare(NoRatio);
    // One plan serves all the calls, so the equalities also require that an earlier Apply leaves
    // nothing behind that changes a later one.
    const auto apply = [&](const HaBlendOptions& options) { return plan.Apply(options); };
    // Equal output for two settings shows the limit: BalmerBlue stops at 0.5 or below, and
    // ContinuumScale is raised to at least 0.2.
    EXPECT_EQ(apply({.BalmerBlue = 0.9}), apply({.BalmerBlue = 0.5}));
    EXPECT_EQ(apply({.ContinuumScale = 0}), apply({.ContinuumScale = 0.2}));
    EXPECT_EQ(apply({.OiiiAmount = 1.5}), apply({.OiiiAmount = 0})) << "no OIII prepared";
    // Proves that options do reach the result; a plan that ignored them would pass the three
    // equalities above.
    EXPECT_NE(apply({.Threshold = 0}), apply({.Threshold = 1.8}));
}

TEST(NarrowbandBlend, OiiiIsMatchedToGreenAndBlue) {
    const Scene scene;
    NarrowbandBlend::Plan plan = scene.Prepare(NoRatio, true);
    EXPECT_TRUE(plan.HasOiii());
    // The leading space matters: this sentence is appended to the one about Ha in the same note.
    EXPECT_THAT(plan.Note(), ::testing::HasSubstr(" OIII matched to green and blue (\u00d7"));
}

TEST(NarrowbandBlend, AStoppedTokenCancelsThePreparation) {
    const Scene scene;
    std::stop_source source;
    // Stopping before the call makes the outcome independent of timing, with no second thread
    // needed.
    source.request_stop();
    const std::vector<std::span<const float>> rgb{scene.Red, scene.Green, scene.Blue};
    EXPECT_THROW(NarrowbandBlend::Prepare(rgb, scene.Ha, NoRatio, scene.Field.Width, scene.Field.Height, 1,
                                          std::nullopt, NoRatio, NumberCulture::Invariant(), source.get_token()),
                 Cancelled);
}

TEST(NarrowbandBlend, AReducedPreviewIsSmoothedWithShrunkRadii) {
    using Radii = NarrowbandBlend::SmoothingRadii;
    // The values fit a whole-number division of 3, 10 and 24 by the reduction, with minimums of 1,
    // 3 and 6. At 4, 10 / 4 = 2 is raised to 3, and at 16 the minimums hold throughout. A
    // reduction of 0 counts as 1.
    EXPECT_EQ(NarrowbandBlend::RadiiFor(1), (Radii{3, 10, 24}));
    EXPECT_EQ(NarrowbandBlend::RadiiFor(0), (Radii{3, 10, 24}));
    EXPECT_EQ(NarrowbandBlend::RadiiFor(2), (Radii{1, 5, 12}));
    EXPECT_EQ(NarrowbandBlend::RadiiFor(4), (Radii{1, 3, 6}));
    EXPECT_EQ(NarrowbandBlend::RadiiFor(16), (Radii{1, 3, 6}));
}

TEST(HaBlendOptions, EqualityCountsNaNAsEqualAndTheTextNamesEveryField) {
    const HaBlendOptions nan{.Threshold = std::numeric_limits<double>::quiet_NaN()};
    // NaN compares unequal to itself, so plain member-wise equality would make these options
    // differ from themselves.
    EXPECT_EQ(nan, nan);
    EXPECT_NE(HaBlendOptions{}, nan);
    // The invariant culture fixes the decimal point, so the text does not depend on the user's
    // locale. Whole values appear without a fraction, as in ContinuumScale = 1.
    EXPECT_EQ(HaBlendOptions{}.ToString(NumberCulture::Invariant()),
              "HaBlendOptions { RedAmount = 0.85, LuminanceAmount = 0.2, Threshold = 1.8, ContinuumScale = 1, "
              "BalmerBlue = 0.08, Smoothing = 0.45, OiiiAmount = 0.65 }");
}

} // namespace
} // namespace halvorn
