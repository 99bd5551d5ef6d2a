/*
 * Runs the colour combine on generated star fields and checks its refusals, sky pedestal, star
 * balance, LRGB sharpness and cancellation. A Stack describes one channel, MakeField turns a map
 * of them into planes, and CombineField passes those planes on with neutral settings. The results
 * are then measured again with the engine's own sky and aperture functions, so the expectations
 * concern levels and ratios and not single noisy pixels.
 */
#include "colour/ColourCombine.h"

#include "support/ColourField.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "display/ColourRender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>

namespace halvorn {
namespace {

using testing::ColourField;

// One generated stack: its sky, its gain on the starlight, its noise and its stars' colour.
struct Stack {
    // The defaults already give a usable plane, so a test names just the values it varies and
    // {'R', {}} is a complete channel.
    double Sky = 100;
    double Gain = 1;
    double Noise = 2;
    double Colour = 1;
};

struct Field {
    ColourField Layout;
    std::map<char, std::vector<float>> Planes;

    // Builds the map anew on each call, so edits to Planes, such as a shortened or blanked
    // channel, must be made before it is called.
    ColourCombine::Planes Views() const {
        ColourCombine::Planes views;
        for (const auto& [role, plane] : Planes) {
            views[role] = plane;
        }
        return views;
    }
};

// Each plane gets its own seed, so the noise differs between channels yet repeats from run to run.
// The map hands out roles in letter order: for RGB, B gets 21, G 22 and R 23. Adding a role
// therefore shifts the seeds of the letters after it.
Field MakeField(const std::map<char, Stack>& stacks, const ColourField& layout = {}) {
    Field field{.Layout = layout, .Planes = {}};
    unsigned seed = 21;
    for (const auto& [role, stack] : stacks) {
        field.Planes[role] = layout.Plane(stack.Sky, stack.Gain, stack.Noise, stack.Colour, seed++);
    }
    return field;
}

// The trailing empty braces are a stop token without a source, which can never request a stop, so
// only the cancellation test can be interrupted.
ColourCombineResult CombineField(ColourPalette palette, const Field& field, std::span<const Star> stars) {
    const ColourCombine combine(nullptr, nullptr, NumberCulture::Invariant());
    return combine.Combine(palette, field.Views(), field.Layout.Width, field.Layout.Height, stars, std::nullopt,
                           std::nullopt, {});
}

struct RefusalCase {
    const char* Label;
    ColourPalette Palette;
    const char* Roles;  // the roles given planes
    char Short;         // a role whose plane is one value short, or 0
    char Blank;         // a role whose plane holds no data, or 0
    const char* Message;
};

class CombineRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CombineRefusals, NameTheChannel) {
    const RefusalCase& c = GetParam();
    std::map<char, Stack> stacks;
    // Roles is walked up to its terminating zero, one default stack per letter. A letter left out
    // has no entry in the map at all, which is how a missing channel is made.
    for (const char* role = c.Roles; *role != 0; ++role) {
        stacks[*role] = Stack{};
    }
    Field field = MakeField(stacks);
    // One value fewer than width times height is enough for the plane to count as another size.
    if (c.Short != 0) {
        field.Planes[c.Short].pop_back();
    }
    if (c.Blank != 0) {
        // Zero stands for no data. The plane keeps its full size, so it gets past the size check
        // and is refused only when its sky is measured.
        std::fill(field.Planes[c.Blank].begin(), field.Planes[c.Blank].end(), 0.0F);
    }
    EXPECT_THAT([&] { CombineField(c.Palette, field, {}); },
                ::testing::ThrowsMessage<InvalidOperation>(::testing::StrEq(c.Message)));
}

// The messages are compared in full, so the channel letter is part of what is checked. The LRGB
// case has complete colour channels and must still be refused for want of its luminance.
INSTANTIATE_TEST_SUITE_P(
    Table, CombineRefusals,
    ::testing::Values(RefusalCase{"MissingBlue", ColourPalette::Rgb, "RG", 0, 0, "The B channel is missing or of another size."},
                      RefusalCase{"ShortGreen", ColourPalette::Rgb, "RGB", 'G', 0, "The G channel is missing or of another size."},
                      RefusalCase{"LrgbWithoutL", ColourPalette::Lrgb, "RGB", 0, 0, "The L channel is missing or of another size."},
                      RefusalCase{"BlankBlue", ColourPalette::Rgb, "RGB", 0, 'B', "The B channel's sky could not be measured."},
                      RefusalCase{"BlankOiii", ColourPalette::Hoo, "HO", 0, 'O', "The O channel's sky could not be measured."}),
    [](const auto& info) { return std::string(info.param.Label); });

double SkyOf(const std::vector<float>& plane, const ColourField& layout) {
    return ColourSky::MeasureSky(plane, layout.Width, layout.Height).Level;
}

TEST(ColourCombine, RgbRemovesSkiesLevelsNoiseAndBalancesTheStars) {
    const ColourField layout{.Width = 500, .Height = 400, .StarCount = 80};
    const Field field = MakeField({{'R', {.Sky = 300, .Gain = 0.6, .Noise = 3, .Colour = 1}},
                                   {'G', {.Sky = 150, .Gain = 1.0, .Noise = 2, .Colour = 1}},
                                   {'B', {.Sky = 80, .Gain = 1.7, .Noise = 4, .Colour = 1}}},
                                  layout);
    const std::vector<Star> stars = layout.Stars();
    const ColourCombineResult result = CombineField(ColourPalette::Rgb, field, stars);
    EXPECT_THAT(result.Note, ::testing::StartsWith("star balance R \u00d7"));
    // The checks below index planes 0 to 2, so a wrong count has to stop the test.
    ASSERT_EQ(result.Linear.size(), 3U);
    // The pedestal is the middle sky level, and the sky is neutral on it.
    for (const std::vector<float>& plane : result.Linear) {
        // The input skies are 300, 150 and 80, and all three planes must come out at the middle
        // one.
        EXPECT_NEAR(SkyOf(plane, layout), 150, 0.6);
    }
    // White stars come out white: each bright star's red and blue against green within 3 % of one balance.
    for (std::size_t k = 0; k < 12; ++k) {
        const Star& star = stars[k];
        // Flux is summed over an aperture, which evens out noise that would upset a comparison of
        // single pixels.
        const auto flux = [&](const std::vector<float>& plane) {
            return ColourRender::ApertureFlux(plane, layout.Width, layout.Height, star.X, star.Y, 8);
        };
        const double g = flux(result.Linear[1]);
        // Written as a negation so that NaN is skipped along with zero and negative flux; the
        // ratios below need a positive divisor.
        if (!(g > 0)) {
            continue;
        }
        // The stacks were made with gains of 0.6, 1.0 and 1.7, so without balancing the ratios to
        // green would be near 0.6 for red and 1.7 for blue.
        EXPECT_NEAR(flux(result.Linear[0]) / g, 1, 0.03) << k;
        EXPECT_NEAR(flux(result.Linear[2]) / g, 1, 0.03) << k;
    }
    EXPECT_GE(result.BlackScale, 1);
    EXPECT_LE(result.BlackScale, 1.45);
    EXPECT_EQ(result.Image.Width, layout.Width);
    EXPECT_EQ(result.Image.Channels, 3);
}

struct PedestalCase {
    const char* Label;
    ColourPalette Palette;
    std::map<char, Stack> Stacks;
    double Pedestal;
    const char* NoteStart;
};

class CombinePedestals : public ::testing::TestWithParam<PedestalCase> {};

// The pedestal is the sorted sky level at index n / 2. Two roles, 200 and 400, give 400; three,
// 90, 200 and 400, give 200; four, 100, 200, 300 and 900, give 300.
TEST_P(CombinePedestals, TakeTheUpperMiddleSkyOfTheRoles) {
    const PedestalCase& c = GetParam();
    const ColourField layout{.Width = 300, .Height = 240};
    const Field field = MakeField(c.Stacks, layout);
    const ColourCombineResult result = CombineField(c.Palette, field, layout.Stars());
    EXPECT_TRUE(result.Note.starts_with(c.NoteStart)) << result.Note;
    // Every string starts with an empty one, so the check above proves nothing for these cases and
    // the note has to be compared outright.
    if (c.NoteStart[0] == 0) {
        EXPECT_EQ(result.Note, "");
    }
    for (const std::vector<float>& plane : result.Linear) {
        EXPECT_NEAR(SkyOf(plane, layout), c.Pedestal, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CombinePedestals,
    ::testing::Values(
        // Two roles: the larger; narrowband palettes are never balanced.
        PedestalCase{"HooTakesTheLarger", ColourPalette::Hoo, {{'H', {.Sky = 200}}, {'O', {.Sky = 400}}}, 400, ""},
        PedestalCase{"ShoTakesTheMiddle", ColourPalette::Sho,
                     {{'S', {.Sky = 90}}, {'H', {.Sky = 200}}, {'O', {.Sky = 400}}}, 200, ""},
        // Four roles: the third, the luminance counting.
        PedestalCase{"LrgbCountsTheLuminance", ColourPalette::Lrgb,
                     {{'L', {.Sky = 900}}, {'R', {.Sky = 100}}, {'G', {.Sky = 200}}, {'B', {.Sky = 300}}}, 300,
                     "star balance R \u00d7"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(ColourCombine, WithoutStarsTheNoteSaysSoAndNoDataStaysNeutral) {
    const ColourField layout{.Width = 300, .Height = 240};
    Field field = MakeField({{'R', {.Sky = 100}}, {'G', {.Sky = 120}}, {'B', {.Sky = 140}}}, layout);
    // When one source lacks data, all three channels of that pixel are expected at the pedestal,
    // so the gap shows as neutral sky and not as a tint. Where no source has data the pixel stays
    // 0.
    field.Planes['R'][0] = 0;                                    // one source without data
    field.Planes['R'][1] = field.Planes['G'][1] = field.Planes['B'][1] = 0; // none
    const ColourCombineResult result = CombineField(ColourPalette::Rgb, field, {});
    EXPECT_EQ(result.Note, "no star balance (no stars)");
    // The skies are measured again on the same planes because the pedestal is the measured middle
    // level, which noise moves slightly off the nominal 120. Sorting puts that level at index 1.
    const auto skies = ColourCombine::Skies(ColourPalette::Rgb, field.Views(), layout.Width, layout.Height);
    std::vector<double> levels{skies.at('R').Level, skies.at('G').Level, skies.at('B').Level};
    std::sort(levels.begin(), levels.end());
    for (const std::vector<float>& plane : result.Linear) {
        EXPECT_FLOAT_EQ(plane[0], static_cast<float>(levels[1]));
        EXPECT_FLOAT_EQ(plane[1], 0.0F);
    }
}

TEST(ColourCombine, LrgbTakesItsSharpnessFromTheLuminanceAndKeepsTheColour) {
    const ColourField sharp{.Width = 400, .Height = 300, .StarCount = 60, .FwhmPx = 2.2};
    // Copying the layout and changing only the star width keeps every other setting equal. The
    // planes are filled by hand below because MakeField applies one layout to all channels.
    ColourField soft = sharp;
    soft.FwhmPx = 5;
    Field field{.Layout = sharp, .Planes = {}};
    field.Planes['L'] = sharp.Plane(400, 3, 2, 1, 9);
    field.Planes['R'] = soft.Plane(100, 0.8, 3, 1, 1);
    field.Planes['G'] = soft.Plane(120, 1.0, 3, 1, 2);
    field.Planes['B'] = soft.Plane(90, 0.9, 3, 1, 3);
    const std::vector<Star> stars = sharp.Stars();
    const ColourCombine combine(nullptr, nullptr, NumberCulture::Invariant());
    // Both runs get the same planes, luminance included, so any difference between the results
    // comes from the palette.
    const auto run = [&](ColourPalette palette) {
        return combine.Combine(palette, field.Views(), sharp.Width, sharp.Height, stars, std::nullopt, std::nullopt,
                               {});
    };
    const ColourCombineResult lrgb = run(ColourPalette::Lrgb);
    const ColourCombineResult rgb = run(ColourPalette::Rgb);
    // A star's peak over its flux grows as it gets sharper.
    const auto peakShare = [&](const ColourCombineResult& result, const Star& star, int plane) {
        const std::vector<float>& values = result.Linear[plane];
        const std::size_t at = static_cast<std::size_t>(std::lround(star.Y)) * sharp.Width +
                               static_cast<std::size_t>(std::lround(star.X));
        const double sky = SkyOf(values, sharp);
        const double flux = ColourRender::ApertureFlux(values, sharp.Width, sharp.Height, star.X, star.Y, 10);
        // Dividing by the flux cancels the star's brightness, so the two results can be compared
        // although their channels may be scaled differently.
        return (values[at] - sky) / flux;
    };
    for (std::size_t k = 0; k < 5; ++k) {
        // For one profile shape the share goes with the inverse square of the width, so 5 against
        // 2.2 pixels would give about 5.2. A factor of 1.5 asks for a clear gain while leaving
        // room for noise and pixel sampling.
        EXPECT_GT(peakShare(lrgb, stars[k], 1), 1.5 * peakShare(rgb, stars[k], 1)) << k;
        const auto colour = [&](const ColourCombineResult& result) {
            return ColourRender::ApertureFlux(result.Linear[0], sharp.Width, sharp.Height, stars[k].X, stars[k].Y, 10) /
                   ColourRender::ApertureFlux(result.Linear[1], sharp.Width, sharp.Height, stars[k].X, stars[k].Y, 10);
        };
        // The red to green ratio must survive the sharpening; a luminance applied unevenly to the
        // channels would shift it.
        EXPECT_NEAR(colour(lrgb), colour(rgb), 0.05) << k;
    }
}

// All three channels are present and valid, so no refusal can come before the cancellation. The
// stop is requested before the call, which makes the outcome independent of timing.
TEST(ColourCombine, AStoppedTokenCancels) {
    const Field field = MakeField({{'R', {}}, {'G', {}}, {'B', {}}});
    std::stop_source source;
    source.request_stop();
    const ColourCombine combine(nullptr, nullptr, NumberCulture::Invariant());
    EXPECT_THROW(combine.Combine(ColourPalette::Rgb, field.Views(), field.Layout.Width, field.Layout.Height, {},
                                 std::nullopt, std::nullopt, source.get_token()),
                 Cancelled);
}

} // namespace
} // namespace halvorn
