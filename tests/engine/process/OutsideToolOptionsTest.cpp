/*
 * Pins down how three option records become command-line words and readable text. Table-driven
 * suites pass each record through Arguments(), and for the denoiser also through Describe() under
 * two cultures, and compare the results with literal lists and strings. Single tests then cover
 * the star removal flags, ToString and equality. Arguments() takes no culture, so one expected
 * list serves both cultures, while the readable text is expected once per culture.
 */
#include "process/BlurOptions.h"
#include "process/DenoiseOptions.h"
#include "process/StarRemovalOptions.h"

#include "common/NumberCulture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using Words = std::vector<std::string>;

// A culture that differs from a default one only in its decimal separator, so 0.90 has to read
// 0,90 wherever text follows the culture.
NumberCulture Comma() {
    NumberCulture culture;
    culture.DecimalSeparator = ",";
    return culture;
}

// One row of the blur table. Name becomes the last part of the test's name, so it must be unique
// in the suite and hold only letters and digits.
struct BlurCase {
    const char* Name;
    BlurOptions Options;
    Words Arguments;
};

class BlurArguments : public ::testing::TestWithParam<BlurCase> {};

// Compares whole lists, so an extra word, a missing one or a changed order fails.
TEST_P(BlurArguments, WriteWhatDiffersFromNeutral) {
    EXPECT_EQ(GetParam().Options.Arguments(), GetParam().Arguments);
}

// A setting at its neutral value writes nothing. CorrectOnly silences the rest: AutoPsf = false
// and a diameter of 3 leave no trace beside it. Once AutoPsf is off the diameter is written even
// at 0, because the neutral value is then no longer implied. Numbers go out with at most three
// decimals here: 0.12345 becomes 0.123.
INSTANTIATE_TEST_SUITE_P(
    Settings, BlurArguments,
    ::testing::Values(BlurCase{"NeutralWritesNothing", {}, {}},
                      BlurCase{"CorrectOnlyAlone", {.AutoPsf = false, .PsfDiameter = 3, .CorrectOnly = true},
                               {"--correct-only"}},
                      BlurCase{"ChangedSettingsInOrder",
                               {.SharpenStars = 0.9, .StarHalos = -0.2, .AutoPsf = false, .PsfDiameter = 3.5},
                               {"--ss", "0.9", "--ash", "-0.2", "--no-ansp", "--nsd", "3.5"}},
                      BlurCase{"ZeroPsfStillWritten", {.AutoPsf = false}, {"--no-ansp", "--nsd", "0"}},
                      BlurCase{"NonstellarOnly", {.SharpenNonstellar = 0.12345}, {"--sn", "0.123"}}),
    [](const auto& info) { return info.param.Name; });

// One row of the denoise table, with the description spelled out for the invariant culture and for
// the comma.
struct DenoiseCase {
    const char* Name;
    DenoiseOptions Options;
    Words Arguments;
    const char* Description;
    const char* CommaDescription;
};

class DenoiseTexts : public ::testing::TestWithParam<DenoiseCase> {};

TEST_P(DenoiseTexts, ChooseStrengthsBySeparation) {
    const DenoiseCase& c = GetParam();
    EXPECT_EQ(c.Options.Arguments(), c.Arguments);
    EXPECT_EQ(c.Options.Describe(NumberCulture::Invariant()), c.Description);
    EXPECT_EQ(c.Options.Describe(Comma()), c.CommaDescription);
}

// The two separation flags choose one of four forms: neither uses Strength (--dn), frequency uses
// --dhf and --dlf, colour uses --di and --dc, and both together use four words of their own. Scale
// counts only with frequency separation: 8 adds --fs 8, while the neutral 5 is described but not
// written. Iterations run the other way round: 2 is described but not written, 1 is written as
// --it 1 but not described.
INSTANTIATE_TEST_SUITE_P(
    Settings, DenoiseTexts,
    ::testing::Values(
        DenoiseCase{"NeutralWritesNothing", {}, {}, "strength 0.90, 2 iterations", "strength 0,90, 2 iterations"},
        DenoiseCase{"ThreeIterations", {.Iterations = 3}, {"--it", "3"}, "strength 0.90, 3 iterations",
                    "strength 0,90, 3 iterations"},
        DenoiseCase{"OwnStrengthOneIteration", {.Strength = 0.5, .Iterations = 1}, {"--dn", "0.5", "--it", "1"},
                    "strength 0.50", "strength 0,50"},
        DenoiseCase{"FrequencyAtTheNeutralScale",
                    {.SeparateFrequency = true, .HfIntensity = 0.4, .LfIntensity = 0.6},
                    {"--dhf", "0.4", "--dlf", "0.6"},
                    "HF 0.40, LF 0.60, scale 5 px, 2 iterations",
                    "HF 0,40, LF 0,60, scale 5 px, 2 iterations"},
        DenoiseCase{"FrequencyWithItsScale",
                    {.SeparateFrequency = true, .HfIntensity = 0.4, .LfIntensity = 0.6, .Scale = 8},
                    {"--dhf", "0.4", "--dlf", "0.6", "--fs", "8"},
                    "HF 0.40, LF 0.60, scale 8 px, 2 iterations",
                    "HF 0,40, LF 0,60, scale 8 px, 2 iterations"},
        DenoiseCase{"ColourOnlyIgnoresStrengthAndScale",
                    {.Strength = 0.3, .SeparateColor = true, .HfIntensity = 0.7, .HfColor = 0.8, .Scale = 8},
                    {"--di", "0.7", "--dc", "0.8"},
                    "intensity 0.70, color 0.80, 2 iterations",
                    "intensity 0,70, color 0,80, 2 iterations"},
        DenoiseCase{"BothSeparations",
                    {.Iterations = 1,
                     .SeparateColor = true,
                     .SeparateFrequency = true,
                     .HfIntensity = 0.35,
                     .HfColor = 0.55,
                     .LfIntensity = 0.5,
                     .LfColor = 0.6},
                    {"--dihf", "0.35", "--dchf", "0.55", "--dilf", "0.5", "--dclf", "0.6", "--it", "1"},
                    "HF intensity 0.35, HF color 0.55, LF intensity 0.50, LF color 0.60, scale 5 px",
                    "HF intensity 0,35, HF color 0,55, LF intensity 0,50, LF color 0,60, scale 5 px"}),
    [](const auto& info) { return info.param.Name; });

// Unscreen has an effect only together with KeepStars. The extra parentheses around each record
// keep the commas inside its braces from splitting the macro's arguments.
TEST(StarRemovalOptions, UnscreensOnlyWhenTheStarsAreKept) {
    EXPECT_EQ((StarRemovalOptions{.KeepStars = true, .Unscreen = true}.Arguments()), Words{"--unscreen"});
    EXPECT_EQ((StarRemovalOptions{.KeepStars = false, .Unscreen = true}.Arguments()), Words{});
    EXPECT_EQ((StarRemovalOptions{.KeepStars = true, .Unscreen = false}.Arguments()), Words{});
    EXPECT_EQ(StarRemovalOptions{}.ToString(), "StarRemovalOptions { KeepStars = False, Unscreen = False }");
}

// One blur record is printed under both cultures and then turned into arguments, so a comma that
// leaked from the text into the command line would show in the last check.
TEST(OutsideToolOptions, TextFormsFollowTheCultureWhileArgumentsNeverDo) {
    const BlurOptions blur{.SharpenStars = 0.75};
    EXPECT_EQ(blur.ToString(NumberCulture::Invariant()),
              "BlurOptions { SharpenStars = 0.75, SharpenNonstellar = 0.5, StarHalos = 0, AutoPsf = True, "
              "PsfDiameter = 0, CorrectOnly = False }");
    EXPECT_EQ(blur.ToString(Comma()),
              "BlurOptions { SharpenStars = 0,75, SharpenNonstellar = 0,5, StarHalos = 0, AutoPsf = True, "
              "PsfDiameter = 0, CorrectOnly = False }");
    // The printed form ends with Separated, which is not set here; it reads True with
    // SeparateColor alone switched on.
    const DenoiseOptions denoise{.Strength = 0.8, .SeparateColor = true};
    EXPECT_EQ(denoise.ToString(Comma()),
              "DenoiseOptions { Strength = 0,8, Iterations = 2, SeparateColor = True, SeparateFrequency = False, "
              "HfIntensity = 0, HfColor = 0, LfIntensity = 0, LfColor = 0, Scale = 5, Separated = True }");
    EXPECT_EQ(blur.Arguments(), (Words{"--ss", "0.75"}));
}

// NaN is unequal to itself under the built-in comparison, so a plain field-by-field comparison of
// doubles would call these records different. The unequal pairs make sure that equality does not
// simply accept everything.
TEST(OutsideToolOptions, EqualRecordsAreEqualAndNaNEqualsNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BlurOptions{.StarHalos = nan}, BlurOptions{.StarHalos = nan});
    EXPECT_NE(BlurOptions{.StarHalos = 0.1}, BlurOptions{});
    EXPECT_EQ(DenoiseOptions{.LfColor = nan}, DenoiseOptions{.LfColor = nan});
    EXPECT_NE(DenoiseOptions{.Iterations = 3}, DenoiseOptions{});
}

} // namespace
} // namespace halvorn
