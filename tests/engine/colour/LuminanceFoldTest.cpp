/*
 * Checks how a separately taken luminance replaces the brightness of an RGB picture while the
 * colour stays. The tests go from the pieces, a brightness scale and a smoothing step, to the fold
 * itself and then to the entry point that measures its input and reports in a note. The fold
 * overwrites the colour planes it is given, so the tests take their reference values and the scale
 * before calling it.
 */
#include "colour/LuminanceFold.h"

#include "common/NumberCulture.h"
#include "support/ColourField.h"
#include "support/PictureMeasures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace halvorn {
namespace {

struct ScaleCase {
    const char* Label;
    int BrightPixels; // pixels where both stand clear of 4 noise units
    double Ratio;     // their luma over their luminance
    double Expected;
};

class LuminanceScale : public ::testing::TestWithParam<ScaleCase> {};

// With noise 1 for both inputs the background of 0.1 stays under the limit of 4 and is ignored, so
// the median comes from the bright pixels alone.
TEST_P(LuminanceScale, IsTheClampedMedianRatioOfBrightPixels) {
    const ScaleCase& c = GetParam();
    const std::size_t pixels = 1000;
    std::vector<float> luminance(pixels, 0.1F);
    std::vector<float> colour(pixels, 0.1F);
    std::vector<std::uint8_t> mask(pixels, 1);
    for (int k = 0; k < c.BrightPixels; ++k) {
        luminance[k] = 100;
        // The same plane is passed as red, green and blue, so its luma equals this value and the
        // ratio is known exactly.
        colour[k] = static_cast<float>(100 * c.Ratio);
    }
    EXPECT_NEAR(LuminanceFold::MatchLuminanceScale(luminance, colour, colour, colour, mask, 1, 1), c.Expected, 1e-5);
}

// 31 bright pixels are too few and give the neutral 1, 32 are enough. The limits are 0.2 and 5; in
// the low case the luma of 10 still clears the noise limit, so it is the clamp that acts and not
// the fallback.
INSTANTIATE_TEST_SUITE_P(Table, LuminanceScale,
                         ::testing::Values(ScaleCase{"TooFew", 31, 2, 1}, ScaleCase{"Enough", 32, 2, 2},
                                           ScaleCase{"ClampedHigh", 100, 7, 5},
                                           ScaleCase{"ClampedLow", 100, 0.1, 0.2}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(LuminanceFold, AtrousStepKeepsAFlatPlaneAndSpreadsAPoint) {
    const int width = 9;
    const int height = 9;
    const std::vector<float> flat(81, 3.0F);
    // With step 2 the kernel reaches four pixels out and crosses the border nearly everywhere in a
    // 9 by 9 plane. The value survives only if the weights still sum to one at the edges.
    for (const float value : LuminanceFold::AtrousStep(flat, width, height, 2)) {
        EXPECT_FLOAT_EQ(value, 3.0F);
    }
    std::vector<float> point(81, 0.0F);
    // A single 1 in the centre makes the output a copy of the kernel, so the weights can be read
    // off directly.
    point[4 * 9 + 4] = 1;
    const std::vector<float> spread = LuminanceFold::AtrousStep(point, width, height, 1);
    // The kernel is 1, 4, 6, 4, 1 over 16, applied along rows and columns, so a weight is the
    // product of two: 6/16 * 6/16 at the centre and 1/16 * 1/16 two pixels away on the diagonal.
    EXPECT_FLOAT_EQ(spread[4 * 9 + 4], 0.375F * 0.375F);
    EXPECT_FLOAT_EQ(spread[4 * 9 + 5], 0.375F * 0.25F);
    EXPECT_FLOAT_EQ(spread[6 * 9 + 6], 0.0625F * 0.0625F);
}

TEST(LuminanceFold, AgreeingBrightLuminanceLeavesTheColour) {
    const int width = 16;
    const int height = 16;
    const std::size_t pixels = 256;
    std::vector<float> red(pixels, 300);
    std::vector<float> green(pixels, 200);
    std::vector<float> blue(pixels, 100);
    const double luma = 0.2126 * 300 + 0.7152 * 200 + 0.0722 * 100;
    // The luma is 63.78 + 143.04 + 7.22 = 214.04, so the luminance is 107.02. The scale of 2
    // passed below brings it back to the luma, and the fold has nothing to change.
    const std::vector<float> luminance(pixels, static_cast<float>(luma / 2));
    const std::vector<std::uint8_t> mask(pixels, 1);
    LuminanceFold::FoldLuminanceSignal(red, green, blue, luminance, mask, width, height, 2, 1);
    EXPECT_NEAR(red[100], 300, 1e-3);
    EXPECT_NEAR(green[100], 200, 1e-3);
    EXPECT_NEAR(blue[100], 100, 1e-3);
}

// A generated field's sky-free colour planes, noisy, with a deeper luminance of the same stars: the folded planes'
// brightness is the luminance's, faint sky and bright stars alike (what is left of their luma once the luminance
// is taken off lies far below its noise), the stars keep their colour and the sky's colour noise drops.
TEST(LuminanceFold, TheFoldedBrightnessIsTheLuminancesAndTheStarsKeepTheirColour) {
    const testing::ColourField field;
    const int width = field.Width;
    const int height = field.Height;
    constexpr double ColourNoise = 3;
    std::vector<float> red = field.Plane(0, 1, ColourNoise, 0.8, 11);
    std::vector<float> green = field.Plane(0, 1, ColourNoise, 1.0, 12);
    std::vector<float> blue = field.Plane(0, 1, ColourNoise, 1.2, 13);
    const std::vector<float> luminance = field.Plane(0, 1, 1, 1.0, 14);
    const std::vector<std::uint8_t> mask(luminance.size(), 1);
    const std::vector<Star> stars = field.Stars();
    const std::vector<Star> brightest(stars.begin(), stars.begin() + 10);
    // Captures by reference, so the same call measures the planes as they are at that moment,
    // before the fold and again after it.
    const auto heightsOf = [&] {
        const std::vector<std::span<const float>> planes{red, green, blue};
        return testing::StarHeights(planes, width, height, brightest, testing::BalanceOf(planes, width).Skies);
    };
    const std::vector<double> before = heightsOf();
    // Subtracting green from red cancels the brightness they share and leaves the colour noise. It
    // has to be taken now, because the fold overwrites both planes.
    const std::vector<float> redGreenBefore = [&] {
        std::vector<float> difference(red.size());
        std::transform(red.begin(), red.end(), green.begin(), difference.begin(), std::minus<>());
        return difference;
    }();
    // The scale compares the luminance with the unfolded luma, so it must be found before the
    // fold.
    const double scale = LuminanceFold::MatchLuminanceScale(luminance, red, green, blue, mask, ColourNoise, 1);
    LuminanceFold::FoldLuminanceSignal(red, green, blue, luminance, mask, width, height, scale, ColourNoise);

    const std::vector<std::span<const float>> folded{red, green, blue};
    const testing::LumaFit fit = testing::LumaAgainst(folded, luminance, width);
    // Fitting the folded luma against the luminance must return the scale that was used, within 2
    // %.
    EXPECT_NEAR(fit.Scale, scale, 0.02 * scale);
    EXPECT_LT(fit.ResidualNoise, 0.05 * fit.LuminanceNoise) << "the luma follows the luminance, noise and all";
    const std::vector<double> after = heightsOf();
    // Dividing by green removes any common change of brightness, so this compares colour alone.
    EXPECT_NEAR(after[0] / after[1], before[0] / before[1], 0.05 * before[0] / before[1]) << "red over green";
    EXPECT_NEAR(after[2] / after[1], before[2] / before[1], 0.05 * before[2] / before[1]) << "blue over green";
    std::vector<float> redGreenAfter(red.size());
    std::transform(red.begin(), red.end(), green.begin(), redGreenAfter.begin(), std::minus<>());
    EXPECT_LT(testing::SkyOf(redGreenAfter, width).Noise, 0.5 * testing::SkyOf(redGreenBefore, width).Noise)
        << "the faint sky's colour is smoothed";
}

TEST(LuminanceFold, ApplyLuminanceRefusesOtherThanThreePlanes) {
    const std::vector<float> plane(100, 1);
    const std::vector<std::span<const float>> two{plane, plane};
    EXPECT_THAT([&] { LuminanceFold::ApplyLuminance(two, plane, 10, 10, NumberCulture::Invariant()); },
                ::testing::ThrowsMessage<std::invalid_argument>(
                    ::testing::StrEq("Applying luminance requires three RGB planes.")));
}

TEST(LuminanceFold, ApplyLuminanceKeepsTheRgbWhenTheLuminanceHasNoSky) {
    std::mt19937 random(4);
    std::normal_distribution<float> noise(100, 3);
    std::vector<float> plane(200 * 200);
    for (float& value : plane) {
        value = noise(random);
    }
    // Zeros stand for no data, so there is no sky to measure. The call reports that in the note
    // and returns the planes bit for bit, where a wrong plane count throws.
    const std::vector<float> empty(plane.size(), 0);
    const std::vector<std::span<const float>> rgb{plane, plane, plane};
    const LuminanceFold::Folded folded =
        LuminanceFold::ApplyLuminance(rgb, empty, 200, 200, NumberCulture::Invariant());
    EXPECT_EQ(folded.Note, "Luminance could not be measured, so the RGB brightness was kept.");
    EXPECT_EQ(folded.Planes[1], plane);
    // Colour planes without noise cannot be folded by their noise: kept too, not turned into NaN.
    const std::vector<float> flat(plane.size(), 100);
    const std::vector<std::span<const float>> noiseless{flat, flat, flat};
    const LuminanceFold::Folded kept =
        LuminanceFold::ApplyLuminance(noiseless, plane, 200, 200, NumberCulture::Invariant());
    // Noiseless colour and an empty luminance share one fallback and one message.
    EXPECT_EQ(kept.Note, folded.Note);
    EXPECT_EQ(kept.Planes[0], flat);
    const LuminanceFold::Folded measured =
        LuminanceFold::ApplyLuminance(rgb, plane, 200, 200, NumberCulture::Invariant());
    // The counterpart with usable input shows that the fallback is not taken every time. The test
    // leaves the figure after the sign open.
    EXPECT_THAT(measured.Note, ::testing::StartsWith("Luminance folded into RGB (scale \u00d7"));
}

} // namespace
} // namespace halvorn
