#include "viewmodels/editor/EditorToolSettings.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "settings/SavedTools.h"
#include "support/UserFolders.h"
#include "viewmodels/SettingsSaver.h"
#include "viewmodels/editor/DenoiseSettings.h"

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
        m_services.Settle();
        return AppSettings::Load().Tools;
    }

    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    DenoiseSettings m_denoise;
};

TEST_F(EditorToolSettingsTest, NothingStoredKeepsTheDefaultsAndLoadingSavesNothing) {
    const EditorToolSettings keeper(m_denoise, m_saver, m_services);
    EXPECT_EQ(m_denoise.Strength(), 0.4);
    EXPECT_EQ(m_denoise.Scale(), 30);
    m_services.Advance(1s);
    EXPECT_FALSE(StoredTools());
}

TEST_F(EditorToolSettingsTest, ChangesAreSavedOnce700MillisecondsAfterTheLast) {
    const EditorToolSettings keeper(m_denoise, m_saver, m_services);
    m_denoise.SetStrength(0.5);
    m_services.Advance(300ms);
    m_denoise.SetStrength(0.6);
    m_services.Advance(300ms);
    m_denoise.SetStrength(0.7);
    m_services.Advance(699ms);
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
    m_settings.Tools = SavedTools{.BlurStars = 0.9, .GradientMethod = 2};
    {
        const EditorToolSettings keeper(m_denoise, m_saver, m_services);
        m_denoise.SetFull(false); // the panel of a simpler tool: the separations are not sent
        m_denoise.SetIterations(2.5);
        m_denoise.SetScale(30.5);
        m_denoise.SetSeparateColor(false);
    } // closing the editor saves what still waits
    const auto stored = StoredTools();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->DenoiseIterations, 2);
    EXPECT_EQ(stored->DenoiseScale, 30.5);
    EXPECT_FALSE(stored->DenoiseSeparateColor);
    EXPECT_TRUE(stored->DenoiseSeparateFrequency);
    EXPECT_EQ(stored->BlurStars, 0.9);
    EXPECT_EQ(stored->GradientMethod, 2);
}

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
    QSignalSpy changed(&m_denoise, &DenoiseSettings::Changed);
    const EditorToolSettings keeper(m_denoise, m_saver, m_services);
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

} // namespace
} // namespace halvorn::app
