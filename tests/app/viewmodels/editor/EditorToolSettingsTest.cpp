/*
 * Checks how EditorToolSettings carries the denoise, sharpening and gradient values between the
 * editor and the stored settings. Its construction loads the stored values, holds them to their
 * ranges and raises no save. A later change by the user starts a wait of 700 ms, which a further
 * change starts anew, and destroying the keeper saves what still waits. The tests move time with
 * Advance, and StoredTools then reads the settings back from disk.
 */
#include "viewmodels/editor/EditorToolSettings.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "settings/SavedTools.h"
#include "support/UserFolders.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/DenoiseSettings.h"
#include "viewmodels/editor/SharpenSettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

class EditorToolSettingsTest : public ::testing::Test {
protected:
    // The settings on disk, as the next start reads them.
    std::optional<SavedTools> StoredTools() {
        // A save may still be queued when its wait is over, so the queue is run before the
        // settings are read.
        m_services.Settle();
        return AppSettings::Load().Tools;
    }

    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    // Refers to the settings and services, which therefore have to be declared above it.
    SettingsSaver m_saver{m_settings, m_services};
    // A keeper is a local of its test and is destroyed before the panels, so they still hold their
    // values when it saves on closing.
    DenoiseSettings m_denoise;
    SharpenSettings m_sharpen;
};

TEST_F(EditorToolSettingsTest, NothingStoredKeepsTheDefaultsAndLoadingSavesNothing) {
    const EditorToolSettings keeper(m_denoise, m_sharpen, m_saver, m_services);
    EXPECT_EQ(m_denoise.Strength(), 0.4);
    EXPECT_EQ(m_denoise.Scale(), 30);
    // One second is longer than the 700 ms wait, so a save wrongly started by loading would have
    // reached the disk by now.
    m_services.Advance(1s);
    EXPECT_FALSE(StoredTools());
}

TEST_F(EditorToolSettingsTest, ChangesAreSavedOnce700MillisecondsAfterTheLast) {
    const EditorToolSettings keeper(m_denoise, m_sharpen, m_saver, m_services);
    // The changes come at 0, 300 and 600 ms, which makes the save due at 1300 ms. At 1299 ms
    // nothing may be stored yet; a wait counted from the first change would have ended at 700 ms.
    m_denoise.SetStrength(0.5);
    m_services.Advance(300ms);
    m_denoise.SetStrength(0.6);
    m_services.Advance(300ms);
    m_denoise.SetStrength(0.7);
    m_services.Advance(699ms);
    // The settings in memory stay untouched during the wait as well, not just those on disk.
    EXPECT_FALSE(m_settings.Tools);
    EXPECT_FALSE(StoredTools());
    m_services.Advance(1ms);
    const auto stored = StoredTools();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->DenoiseStrength, 0.7);
    // What is shown and sent raises no save.
    m_denoise.SetFull(false);
    m_denoise.SetIsColour(false);
    m_services.Advance(1s);
    EXPECT_EQ(StoredTools(), stored);
}

TEST_F(EditorToolSettingsTest, TheUsersOwnChoicesAreSavedAndTheOtherToolsKept) {
    // These two values belong to tools this test does not touch. A save has to build on what was
    // loaded, or they would fall back to their defaults.
    m_settings.Tools = SavedTools{.BlurStars = 0.9, .GradientMethod = 2};
    {
        // The inner scope destroys the keeper before the settings are read. Time is not advanced,
        // so the save can only come from closing.
        const EditorToolSettings keeper(m_denoise, m_sharpen, m_saver, m_services);
        m_denoise.SetFull(false); // the panel of a simpler tool: the separations are not sent
        m_denoise.SetIterations(2.5);
        m_denoise.SetScale(30.5);
        m_denoise.SetSeparateColor(false);
    } // closing the editor saves what still waits
    const auto stored = StoredTools();
    ASSERT_TRUE(stored);
    // The 2.5 passes are stored as the whole number 2, while the scale keeps its half.
    EXPECT_EQ(stored->DenoiseIterations, 2);
    EXPECT_EQ(stored->DenoiseScale, 30.5);
    EXPECT_FALSE(stored->DenoiseSeparateColor);
    // The simpler panel hides this separation, but hiding is not a choice of the user and must not
    // be stored as switched off.
    EXPECT_TRUE(stored->DenoiseSeparateFrequency);
    EXPECT_EQ(stored->BlurStars, 0.9);
    EXPECT_EQ(stored->GradientMethod, 2);
}

// Stored is what the settings hold before loading, and the numbers after it are what the panel
// must then show. Members a case leaves out of SavedTools keep their defaults, which is why 0.4,
// 1, 0.55 and 30 recur.
struct LoadCase {
    const char* Name;
    SavedTools Stored;
    double Strength;
    double Iterations;
    double HfColor;
    double Scale;
};

class EditorToolSettingsLoading : public EditorToolSettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(EditorToolSettingsLoading, HoldsStoredValuesToWhatThePanelCanSet) {
    m_settings.Tools = GetParam().Stored;
    // Connected before the keeper exists, so that a signal raised during loading would be counted.
    QSignalSpy changed(&m_denoise, &DenoiseSettings::Changed);
    const EditorToolSettings keeper(m_denoise, m_sharpen, m_saver, m_services);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_denoise.Strength(), GetParam().Strength);
    EXPECT_EQ(m_denoise.Iterations(), GetParam().Iterations);
    EXPECT_EQ(m_denoise.HfColor(), GetParam().HfColor);
    EXPECT_EQ(m_denoise.Scale(), GetParam().Scale);
    // Both separations stored off: the detailed strengths stay as stored, unseeded.
    if (!GetParam().Stored.DenoiseSeparateColor && !GetParam().Stored.DenoiseSeparateFrequency) {
        EXPECT_EQ(m_denoise.HfIntensity(), GetParam().Stored.DenoiseHfIntensity);
    }
}

// Values beyond a range move to its nearest end: 0 passes become 1 and 9 become 5, a strength of 4
// becomes 1, a colour strength of -1 becomes 0 and a scale of 500 becomes 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorToolSettingsLoading,
    ::testing::Values(
        LoadCase{"AsStored", SavedTools{.DenoiseStrength = 0.3, .DenoiseIterations = 3, .DenoiseHfColor = 0.2,
                                        .DenoiseScale = 12},
                 0.3, 3, 0.2, 12},
        LoadCase{"NoPasses", SavedTools{.DenoiseIterations = 0}, 0.4, 1, 0.55, 30},
        LoadCase{"TooManyPasses", SavedTools{.DenoiseIterations = 9}, 0.4, 5, 0.55, 30},
        LoadCase{"BeyondTheSliders", SavedTools{.DenoiseStrength = 4, .DenoiseHfColor = -1, .DenoiseScale = 500}, 1,
                 1, 0, 100},
        LoadCase{"SeparationsOff",
                 SavedTools{.DenoiseSeparateColor = false, .DenoiseSeparateFrequency = false,
                            .DenoiseHfIntensity = 0.05},
                 0.4, 1, 0.55, 30}),
    [](const auto& info) { return info.param.Name; });

TEST_F(EditorToolSettingsTest, NothingStoredOpensWithTheSharpeningStarts) {
    const EditorToolSettings keeper(m_denoise, m_sharpen, m_saver, m_services);
    EXPECT_EQ(m_sharpen.BlurStars(), 0.5);
    EXPECT_EQ(m_sharpen.BlurNonstellar(), 0.5);
    EXPECT_EQ(m_sharpen.BlurHalos(), 0);
    EXPECT_TRUE(m_sharpen.BlurAutoPsf());
    EXPECT_FALSE(m_sharpen.ManualPsf());
    // The manual blur size has a start value even while the automatic one is in use.
    EXPECT_EQ(m_sharpen.BlurPsf(), 3.0);
    EXPECT_FALSE(m_sharpen.BlurCorrectOnly());
    EXPECT_FALSE(m_sharpen.StarUnscreen());
    // The gradient choices are asked of the keeper itself; no panel for them is passed to it.
    EXPECT_EQ(keeper.Gradient().MethodIndex, 0);
    EXPECT_EQ(keeper.Gradient().Degree, 1);
}

TEST_F(EditorToolSettingsTest, ThreeQuickSharpeningChangesWriteEveryKeyOnce) {
    m_settings.Tools = SavedTools{.GradientMethod = 1, .GradientLocal = true, .GradientSmoothness = 0.25};
    const EditorToolSettings keeper(m_denoise, m_sharpen, m_saver, m_services);
    // Changes at 0, 100 and 200 ms share one wait, although they touch different values, so the
    // save is due at 900 ms and absent at 899 ms.
    m_sharpen.SetBlurStars(0.6);
    m_services.Advance(100ms);
    m_sharpen.SetBlurStars(0.7);
    m_services.Advance(100ms);
    m_sharpen.SetStarUnscreen(true);
    m_services.Advance(699ms);
    EXPECT_FALSE(StoredTools());
    m_services.Advance(1ms);
    const auto stored = StoredTools();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->BlurStars, 0.7);
    EXPECT_TRUE(stored->StarUnscreen);
    EXPECT_EQ(stored->GradientMethod, 1);
    EXPECT_TRUE(stored->GradientLocal);
    EXPECT_EQ(stored->GradientSmoothness, 0.25);
    // The denoise strength was neither stored nor changed, yet its default is written too: a save
    // holds the full set of values, not only the changed ones.
    EXPECT_EQ(stored->DenoiseStrength, 0.4);
}

// Pairs stored values with what must be shown after loading. The two switches have no column,
// because they have no range and are compared with the stored ones directly.
struct SharpenLoadCase {
    const char* Name;
    SavedTools Stored;
    double Stars;
    double Nonstellar;
    double Halos;
    double Psf;
    int GradientMethod;
    double GradientDegree;
};

class EditorToolSettingsSharpenLoading : public EditorToolSettingsTest,
                                         public ::testing::WithParamInterface<SharpenLoadCase> {};

TEST_P(EditorToolSettingsSharpenLoading, HoldsStoredValuesToTheirRangesWithoutSaving) {
    const SharpenLoadCase& row = GetParam();
    m_settings.Tools = row.Stored;
    const EditorToolSettings keeper(m_denoise, m_sharpen, m_saver, m_services);
    EXPECT_EQ(m_sharpen.BlurStars(), row.Stars);
    EXPECT_EQ(m_sharpen.BlurNonstellar(), row.Nonstellar);
    EXPECT_EQ(m_sharpen.BlurHalos(), row.Halos);
    EXPECT_EQ(m_sharpen.BlurPsf(), row.Psf);
    EXPECT_EQ(m_sharpen.BlurAutoPsf(), row.Stored.BlurAutoPsf);
    EXPECT_EQ(m_sharpen.BlurCorrectOnly(), row.Stored.BlurCorrectOnly);
    EXPECT_EQ(keeper.Gradient().MethodIndex, row.GradientMethod);
    EXPECT_EQ(keeper.Gradient().Degree, row.GradientDegree);
    // Correcting a stored value while loading must not count as a change by the user, so no wait
    // may be running.
    EXPECT_FALSE(keeper.SavePending());
    m_services.Advance(1s);
    // The stored values were set only in memory, so anything found on disk here would have been
    // written by the keeper.
    EXPECT_FALSE(StoredTools());
}

// Halos are held between -0.5 and 0.5. A blur size of 0 or -2 goes back to the start value 3 and
// not to a nearest limit. The highest degree depends on the method: 5 becomes 4 with method 1 but
// stays 5 with method 2, where 9 becomes 6. The method has to be held first: 7 becomes 2, and only
// then is a degree of 6 allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorToolSettingsSharpenLoading,
    ::testing::Values(
        SharpenLoadCase{"AsStored",
                        SavedTools{.BlurStars = 0.2, .BlurNonstellar = 0.8, .BlurHalos = -0.25, .BlurAutoPsf = false,
                                   .BlurPsf = 4.5, .BlurCorrectOnly = true, .GradientDegree = 3},
                        0.2, 0.8, -0.25, 4.5, 0, 3},
        SharpenLoadCase{"HalosTooLarge", SavedTools{.BlurHalos = 0.8}, 0.5, 0.5, 0.5, 3, 0, 1},
        SharpenLoadCase{"HalosTooSmall", SavedTools{.BlurHalos = -2}, 0.5, 0.5, -0.5, 3, 0, 1},
        SharpenLoadCase{"StrengthsBeyondTheSliders", SavedTools{.BlurStars = 3, .BlurNonstellar = -1}, 1, 0, 0, 3, 0,
                        1},
        SharpenLoadCase{"NoBlurSize", SavedTools{.BlurPsf = 0}, 0.5, 0.5, 0, 3, 0, 1},
        SharpenLoadCase{"NegativeBlurSize", SavedTools{.BlurPsf = -2}, 0.5, 0.5, 0, 3, 0, 1},
        SharpenLoadCase{"DegreeOfTheFirstMethods", SavedTools{.GradientMethod = 1, .GradientDegree = 5}, 0.5, 0.5, 0,
                        3, 1, 4},
        SharpenLoadCase{"DegreeOfTheSecondFit", SavedTools{.GradientMethod = 2, .GradientDegree = 5}, 0.5, 0.5, 0, 3,
                        2, 5},
        SharpenLoadCase{"DegreeBeyondTheSecondFit", SavedTools{.GradientMethod = 2, .GradientDegree = 9}, 0.5, 0.5, 0,
                        3, 2, 6},
        SharpenLoadCase{"NoDegree", SavedTools{.GradientDegree = 0}, 0.5, 0.5, 0, 3, 0, 1},
        SharpenLoadCase{"MethodBeyondTheList", SavedTools{.GradientMethod = 7, .GradientDegree = 6}, 0.5, 0.5, 0, 3,
                        2, 6},
        SharpenLoadCase{"NegativeMethod", SavedTools{.GradientMethod = -1}, 0.5, 0.5, 0, 3, 0, 1}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn::app
