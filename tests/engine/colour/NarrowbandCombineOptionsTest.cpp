/*
 * Pins the text forms and the equality of the narrowband options. Describe takes a palette and a
 * number culture and is checked as a table of whole strings, while ToString and == are checked on
 * options built in place. The expected strings also fix the defaults: gains of 1, smoothing of 0
 * and colour noise of 0.5.
 */
#include "colour/NarrowbandCombineOptions.h"

#include "common/NumberCulture.h"

#include <gtest/gtest.h>

#include <limits>

namespace halvorn {
namespace {

NumberCulture CommaCulture() {
    NumberCulture culture;
    culture.DecimalSeparator = ",";
    culture.PercentPattern = "n%";
    return culture;
}

struct NoteCase {
    const char* Name;
    NarrowbandCombineOptions Options;
    ColourPalette Palette;
    NumberCulture Culture;
    const char* Note;
};

class NarrowbandCombineNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NarrowbandCombineNote, NamesThePaletteLinesWithStoredValues) {
    const NoteCase& c = GetParam();
    EXPECT_EQ(c.Options.Describe(c.Palette, c.Culture), c.Note);
}

// The strings list SII, Ha, OIII, while the fields are declared OIII, Ha, SII, and the
// initialisers must keep that declared order. In the last row 1.255 is stored as a double just
// below 1.255, so formatting its exact binary value to two places would give 1,25 instead of the
// expected 1,26.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowbandCombineNote,
    ::testing::Values(
        NoteCase{"ShoDefaults", {}, ColourPalette::Sho, NumberCulture::Invariant(),
                 "gain SII 1.00, Ha 1.00, OIII 1.00 \u00b7 colour noise 50 % \u00b7 smooth SII 0 %, Ha 0 %, OIII 0 %"},
        NoteCase{"HooLeavesSiiOut",
                 {.SmoothOiii = 0.25, .SmoothHa = 0.1, .SmoothSii = 0.9, .GainOiii = 1.5, .GainHa = 0.8,
                  .GainSii = 3, .ChromaSmooth = 0.75},
                 ColourPalette::Hoo, NumberCulture::Invariant(),
                 "gain Ha 0.80, OIII 1.50 \u00b7 colour noise 75 % \u00b7 smooth Ha 10 %, OIII 25 %"},
        NoteCase{"OtherPalettesReadAsHoo", {}, ColourPalette::Rgb, NumberCulture::Invariant(),
                 "gain Ha 1.00, OIII 1.00 \u00b7 colour noise 50 % \u00b7 smooth Ha 0 %, OIII 0 %"},
        NoteCase{"ValuesAreNotClamped", {.SmoothHa = 1.5, .GainHa = 20, .ChromaSmooth = -0.2},
                 ColourPalette::Hoo, NumberCulture::Invariant(),
                 "gain Ha 20.00, OIII 1.00 \u00b7 colour noise -20 % \u00b7 smooth Ha 150 %, OIII 0 %"},
        NoteCase{"UserCulture", {.SmoothSii = 0.335, .GainSii = 1.255}, ColourPalette::Sho, CommaCulture(),
                 "gain SII 1,26, Ha 1,00, OIII 1,00 \u00b7 colour noise 50% \u00b7 smooth SII 34%, Ha 0%, OIII 0%"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NarrowbandCombineOptions, EqualityCountsNaNAsEqualAndSeesEveryField) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // A plain comparison of doubles would fail here, because NaN is not equal to itself.
    EXPECT_EQ(NarrowbandCombineOptions{.GainHa = nan}, NarrowbandCombineOptions{.GainHa = nan});
    EXPECT_NE(NarrowbandCombineOptions{.GainHa = nan}, NarrowbandCombineOptions{});
    // A new field has to be added to this list by hand, or a comparison that forgets it goes
    // unnoticed.
    double NarrowbandCombineOptions::*fields[] = {
        &NarrowbandCombineOptions::SmoothOiii, &NarrowbandCombineOptions::SmoothHa,
        &NarrowbandCombineOptions::SmoothSii,  &NarrowbandCombineOptions::GainOiii,
        &NarrowbandCombineOptions::GainHa,     &NarrowbandCombineOptions::GainSii,
        &NarrowbandCombineOptions::ChromaSmooth};
    for (double NarrowbandCombineOptions::*field : fields) {
        NarrowbandCombineOptions changed;
        // The step is exact in binary, so it surely moves each default: 0 to 0.125, 0.5 to 0.625,
        // 1 to 1.125.
        changed.*field += 0.125;
        EXPECT_NE(changed, NarrowbandCombineOptions{});
    }
}

TEST(NarrowbandCombineOptions, TextFormListsTheFieldsInOrder) {
    // Unlike Describe, this form follows declaration order and writes numbers without padding: 1,
    // not 1.00.
    EXPECT_EQ(NarrowbandCombineOptions{.GainOiii = 2.5}.ToString(NumberCulture::Invariant()),
              "NarrowbandCombineOptions { SmoothOiii = 0, SmoothHa = 0, SmoothSii = 0, GainOiii = 2.5, GainHa = 1, "
              "GainSii = 1, ChromaSmooth = 0.5 }");
}

} // namespace
} // namespace halvorn
