/*
 * Checks the noise settings as a plain object, with no panel: setters change the values, signals
 * report them, and ToOptions turns them into what the denoiser is sent. Signal spies tell Changed
 * apart from the signals for single values and for rows. Two tables cover which rows and labels
 * follow from each pair of separations, and how fractional numbers become whole ones.
 */
#include "viewmodels/editor/DenoiseSettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halvorn::app {
namespace {

TEST(DenoiseSettings, TurningOnTheFirstSeparationSeedsTheDetailedStrengthsOnce) {
    DenoiseSettings settings;
    // Both separations must be off first, because seeding happens only on the step from none to
    // one. The spies come after this set-up, so its signals are not counted.
    settings.SetSeparateColor(false);
    settings.SetSeparateFrequency(false);
    settings.SetStrength(0.6);
    QSignalSpy changed(&settings, &DenoiseSettings::Changed);
    QSignalSpy hf(&settings, &DenoiseSettings::HfIntensityChanged);
    settings.SetSeparateColor(true);
    // Four strengths are overwritten along with the flag, yet listeners get one Changed.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(hf.count(), 1);
    EXPECT_EQ(settings.HfIntensity(), 0.6);
    EXPECT_EQ(settings.HfColor(), 0.6);
    EXPECT_EQ(settings.LfIntensity(), 0.6);
    EXPECT_EQ(settings.LfColor(), 0.6);
    // The second separation seeds nothing.
    settings.SetHfColor(0.2);
    settings.SetSeparateFrequency(true);
    EXPECT_EQ(settings.HfColor(), 0.2);
}

TEST(DenoiseSettings, LoadingTakesStoredValuesWithoutSeedingOrChanged) {
    DenoiseSettings settings;
    QSignalSpy changed(&settings, &DenoiseSettings::Changed);
    QSignalSpy strength(&settings, &DenoiseSettings::StrengthChanged);
    // All four detailed strengths differ from Strength, so a 0.7 in one of them would betray
    // seeding. StrengthChanged still fires, so a bound display can follow the load.
    settings.Load(DenoiseOptions{.Strength = 0.7,
                                 .Iterations = 3,
                                 .SeparateColor = false,
                                 .SeparateFrequency = false,
                                 .HfIntensity = 0.1,
                                 .HfColor = 0.2,
                                 .LfIntensity = 0.3,
                                 .LfColor = 0.4,
                                 .Scale = 12});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(strength.count(), 1);
    EXPECT_EQ(settings.HfIntensity(), 0.1);
    EXPECT_EQ(settings.LfColor(), 0.4);
    EXPECT_EQ(settings.Iterations(), 3);
    EXPECT_FALSE(settings.SeparateColor());
    // Loading is over: the next change counts, and turning a separation on seeds again.
    settings.SetSeparateFrequency(true);
    EXPECT_EQ(changed.count(), 1);
    // Seeding copies the main strength, so the loaded 0.1 gives way to 0.7.
    EXPECT_EQ(settings.HfIntensity(), 0.7);
}

TEST(DenoiseSettings, ShownAndPictureSettingsRaiseNoChanged) {
    DenoiseSettings settings;
    QSignalSpy changed(&settings, &DenoiseSettings::Changed);
    QSignalSpy rows(&settings, &DenoiseSettings::RowsChanged);
    settings.SetFull(false);
    settings.SetIsColour(false);
    settings.SetStrength(0.4); // the value held: nothing
    EXPECT_EQ(changed.count(), 0);
    // One comes from SetFull and one from SetIsColour; the repeated strength adds none.
    EXPECT_EQ(rows.count(), 2);
}

// The four flags go in; the rest is what the panel must show and what ToOptions must pass on.
// SentColor and SentFrequency are listed apart from the flags because a grey picture drops the
// colour separation and the reduced panel drops both, even when the flags were set.
struct RowsCase {
    const char* Name;
    bool Full;
    bool IsColour;
    bool SeparateColor;
    bool SeparateFrequency;
    // Strength, HF intensity, HF colour, LF intensity, LF colour, scale shown.
    bool Shown[6];
    const char* HfIntensityLabel;
    const char* HfColorLabel;
    const char* LfIntensityLabel;
    bool SentColor;
    bool SentFrequency;
};

class DenoiseSettingsRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(DenoiseSettingsRows, FollowTheSeparationsThePictureAndTheTool) {
    const RowsCase& row = GetParam();
    DenoiseSettings settings;
    settings.SetFull(row.Full);
    settings.SetIsColour(row.IsColour);
    settings.SetSeparateColor(row.SeparateColor);
    settings.SetSeparateFrequency(row.SeparateFrequency);
    const bool shown[6] = {settings.ShowStrength(),    settings.ShowHfIntensity(), settings.ShowHfColor(),
                           settings.ShowLfIntensity(), settings.ShowLfColor(),     settings.ShowScale()};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shown[i], row.Shown[i]) << i;
    }
    EXPECT_EQ(settings.HfIntensityLabel(), QString::fromUtf8(row.HfIntensityLabel));
    EXPECT_EQ(settings.HfColorLabel(), QString::fromUtf8(row.HfColorLabel));
    EXPECT_EQ(settings.LfIntensityLabel(), QString::fromUtf8(row.LfIntensityLabel));
    EXPECT_EQ(settings.ToOptions().SeparateColor, row.SentColor);
    EXPECT_EQ(settings.ToOptions().SeparateFrequency, row.SentFrequency);
}

// A grey picture with both separations on ends like FrequencyOnly, and the reduced panel like
// NoSeparation. Name becomes part of the test's name, so GoogleTest needs it unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DenoiseSettingsRows,
    ::testing::Values(
        RowsCase{"NoSeparation", true, true, false, false, {true, false, false, false, false, false}, "HF", "Color",
                 "LF", false, false},
        RowsCase{"ColourOnly", true, true, true, false, {false, true, true, false, false, false}, "Intensity",
                 "Color", "LF intensity", true, false},
        RowsCase{"FrequencyOnly", true, true, false, true, {false, true, false, true, false, true}, "HF", "HF color",
                 "LF", false, true},
        RowsCase{"Both", true, true, true, true, {false, true, true, true, true, true}, "HF intensity", "HF color",
                 "LF intensity", true, true},
        RowsCase{"GreyPictureBoth", true, false, true, true, {false, true, false, true, false, true}, "HF",
                 "HF color", "LF", false, true},
        RowsCase{"ReducedPanel", false, true, true, true, {true, false, false, false, false, false}, "HF", "Color",
                 "LF", false, false}),
    [](const auto& info) { return info.param.Name; });

struct RoundingCase {
    const char* Name;
    double Iterations;
    double Scale;
    std::int32_t Passes;
    double SentScale;
};

class DenoiseSettingsRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(DenoiseSettingsRounding, PassesAndScaleGoAsWholeNumbersHalvesToEven) {
    DenoiseSettings settings;
    settings.SetIterations(GetParam().Iterations);
    settings.SetScale(GetParam().Scale);
    EXPECT_EQ(settings.ToOptions().Iterations, GetParam().Passes);
    EXPECT_EQ(settings.ToOptions().Scale, GetParam().SentScale);
}

// Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, 30.5 to 30. 3e9 is beyond the largest
// 32-bit integer, 2147483647, and is held there. Casting it or NaN straight to an integer is
// undefined in C++, so both need a result of their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, DenoiseSettingsRounding,
    ::testing::Values(RoundingCase{"TwoAndAHalf", 2.5, 30.5, 2, 30}, RoundingCase{"ThreeAndAHalf", 3.5, 31.5, 4, 32},
                      RoundingCase{"Huge", 3e9, 30, std::numeric_limits<std::int32_t>::max(), 30},
                      RoundingCase{"NotANumber", std::nan(""), 30, 0, 30}),
    [](const auto& info) { return info.param.Name; });

TEST(DenoiseSettings, DefaultsAreTheBuiltInOnesForTheSevenNumbers) {
    DenoiseSettings settings;
    // Moving Scale off its default first shows that DefaultOf ignores the present value: it
    // answers 30, not 12.
    settings.SetScale(12);
    EXPECT_EQ(settings.DefaultOf("Scale"), 30);
    EXPECT_EQ(settings.DefaultOf("HfColor"), 0.55);
    EXPECT_EQ(settings.DefaultOf("Iterations"), 1);
    // Full is a switch, not one of the numbers, so it gives no default; the next check shows that
    // names are matched with their case.
    EXPECT_EQ(settings.DefaultOf("Full"), std::nullopt);
    EXPECT_EQ(settings.DefaultOf("scale"), std::nullopt);
}

} // namespace
} // namespace halvorn::app
