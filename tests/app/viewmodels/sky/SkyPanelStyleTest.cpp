/*
 * Checks how SkyPanel turns stored style settings into colour rows and a look, and how changes
 * flow back. A test fills m_settings first and then calls Start(), because the panel reads the
 * stored colours as it is built. A choice made in a row rebuilds the look, updates the stored
 * colours and emits StyleChanged, which the tests count with a signal spy.
 */
#include "viewmodels/sky/SkyPanel.h"

#include "../ManualServices.h"
#include "QuietSkyNeeds.h"
#include "settings/AppSettings.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/sky/SkyColourSetting.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using testing::ManualServices;

// The panel made over the settings a test stores first, as a start reads them.
class SkyPanelStyle : public ::testing::Test {
protected:
    ~SkyPanelStyle() override { m_runner.Shutdown(); }

    // Row() and m_panel can be used only after this call, since the pointer is null until then. A
    // second call would replace the panel and leave earlier references dangling.
    SkyPanel& Start() {
        m_panel = std::make_unique<SkyPanel>(QuietSkyNeeds(m_state, m_runner, m_saver));
        return *m_panel;
    }
    // Finds a row by its layer's key, so the tests do not depend on the order of the rows. An
    // unknown key throws, which fails the test, as there is no row to return.
    SkyColourSetting& Row(const std::string& key) {
        for (SkyColourSetting* setting : m_panel->ColourSettings()) {
            if (setting->Layer().Key == key) {
                return *setting;
            }
        }
        throw std::invalid_argument(key);
    }

    ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    PanelState m_state; // nothing runs unless a test says so
    // A pointer, because the panel is built in the test body after the settings are stored. It is
    // declared last so that it goes before the services it uses.
    std::unique_ptr<SkyPanel> m_panel;
};

TEST_F(SkyPanelStyle, StoredColoursSelectTheirNamedColourOrTheDefault) {
    struct Case {
        const char* Key;
        // Without a value the key is left out of the settings altogether.
        std::optional<std::string> Stored;
        const char* Selected;
        bool Custom;
    };
    const std::vector<Case> cases{
        {"galaxy", std::nullopt, "Default", false},
        {"grid", "22d3ee", "Cyan", true},       // letter case ignored
        {"star", "123456", "Default", false},   // not a named colour
        {"nebula", "F08FA8", "Pink", true},     // its own default, and a named colour too
        {"detected", "#FFFFFF", "Default", false}, // stored with a mark it never writes
    };
    for (const Case& c : cases) {
        if (c.Stored) {
            m_settings.SkyColours[c.Key] = *c.Stored;
        }
    }
    // Starting also tidies the stored map: 22d3ee is written back as 22D3EE, and the entries that
    // name no known colour are removed.
    Start();
    ASSERT_EQ(m_panel->SkyColourSettings().size(), SkyLook::Layers().size());
    EXPECT_EQ(m_panel->ColourSettings().front()->Label(), "Galaxies");
    for (const Case& c : cases) {
        EXPECT_EQ(Row(c.Key).Selected(), QString::fromLatin1(c.Selected)) << c.Key;
        EXPECT_EQ(Row(c.Key).IsCustom(), c.Custom) << c.Key;
    }
    // What is kept is what the rows show: the named colours, the nebula's Pink among them; the rest dropped.
    EXPECT_EQ(m_settings.SkyColours, (OrderedMap<std::string>{{"nebula", "F08FA8"}, {"grid", "22D3EE"}}));
    EXPECT_EQ(m_panel->Look()->Grid, QColor(0x22, 0xD3, 0xEE));
}

TEST_F(SkyPanelStyle, AChosenColourRebuildsTheLookAndIsKeptUntilSetBackToDefault) {
    Start();
    QSignalSpy styled(m_panel.get(), &SkyPanel::StyleChanged);
    // Holds on to the look from before the choice, so the comparison below shows that a new look
    // was made and the old one not altered in place.
    const SkyLookPointer before = m_panel->Look();
    ASSERT_TRUE(Row("galaxy").Choose(QStringLiteral("Red")));
    EXPECT_EQ(styled.count(), 1);
    EXPECT_NE(m_panel->Look(), before);
    EXPECT_EQ(m_panel->Look()->Galaxy, QColor(0xF8, 0x51, 0x49));
    EXPECT_EQ(m_settings.SkyColours, (OrderedMap<std::string>{{"galaxy", "F85149"}}));
    // A named colour may also be given by its hex value, with the mark and in lower case. It is
    // stored as A78BFA, and the glow gets the same colour at alpha 41 of 255, about 16%. A hex
    // value that matches no named colour is refused below.
    ASSERT_TRUE(Row("lines").Choose(QStringLiteral("#a78bfa")));
    EXPECT_EQ(m_panel->Look()->LinesGlow, QColor(0xA7, 0x8B, 0xFA, 41));
    EXPECT_FALSE(Row("lines").Choose(QStringLiteral("123456")));

    // The word is matched without regard to case. Going back to the default removes the key from
    // the settings and does not store the default's hex value, so only the lines entry remains.
    ASSERT_TRUE(Row("galaxy").Choose(QStringLiteral("default")));
    EXPECT_EQ(m_settings.SkyColours, (OrderedMap<std::string>{{"lines", "A78BFA"}}));
    EXPECT_EQ(m_panel->Look()->Galaxy, QColor(0xE6, 0xC2, 0x7A));
    // The same choice again changes nothing.
    styled.clear();
    Row("lines").SetSelectedIndex(Row("lines").SelectedIndex());
    EXPECT_EQ(styled.count(), 0);
}

// Two colours and the text scale differ from their defaults, yet the reset must emit StyleChanged
// once. A reset that announced each row on its own would be counted more than once.
TEST_F(SkyPanelStyle, ResetRebuildsOnceWithEveryLayerAtItsDefault) {
    m_settings.SkyColours["galaxy"] = "F85149";
    m_settings.SkyColours["names"] = "FFFFFF";
    m_settings.SkyTextScale = 2;
    Start();
    EXPECT_DOUBLE_EQ(m_panel->Look()->TextScale, 2);
    QSignalSpy styled(m_panel.get(), &SkyPanel::StyleChanged);
    m_panel->ResetSkyStyle();
    EXPECT_EQ(styled.count(), 1);
    for (const SkyColourSetting* setting : m_panel->ColourSettings()) {
        EXPECT_FALSE(setting->IsCustom()) << setting->Layer().Key;
    }
    EXPECT_TRUE(m_settings.SkyColours.empty());
    EXPECT_EQ(m_settings.SkyFont, "");
    EXPECT_DOUBLE_EQ(m_panel->Look()->TextScale, 1);
    EXPECT_DOUBLE_EQ(m_panel->Look()->LabelOpacity, 0.6);
}

TEST_F(SkyPanelStyle, TheHorizonKeepsWithinItsRangeAndSaysItsHeight) {
    Start();
    EXPECT_FALSE(m_panel->SkyHorizonOn());
    EXPECT_EQ(m_panel->SkyHorizonText(), "60%");
    struct Case {
        double Asked;
        double Kept;
        const char* Text;
    };
    // The range is 0.05 to 1: 0 is raised to 0.05 and 1.4 lowered to 1. The text rounds to whole
    // percents, so 0.255 reads 26%, while the value itself is kept unrounded. NaN compares false
    // with both limits, so a plain comparison would let it through; it must end at 1.
    for (const Case& c : std::vector<Case>{{0.255, 0.255, "26%"},
                                           {0, 0.05, "5%"},
                                           {1.4, 1, "100%"},
                                           {std::nan(""), 1, "100%"}}) {
        m_panel->SetSkyHorizon(c.Asked);
        EXPECT_DOUBLE_EQ(m_panel->SkyHorizon(), c.Kept) << c.Asked;
        EXPECT_EQ(m_panel->SkyHorizonText(), QString::fromLatin1(c.Text)) << c.Asked;
    }
    // DefaultOf gives an optional, and an empty one never equals a number, so these comparisons
    // also prove that the name was known. An unknown name gives the empty optional.
    EXPECT_EQ(m_panel->DefaultOf(QStringLiteral("SkyHorizon")), 0.6);
    EXPECT_EQ(m_panel->DefaultOf(QStringLiteral("SkyLabelBackground")), 0.6);
    // The annotations menu's label slider goes back to every label that fits.
    EXPECT_EQ(m_panel->DefaultOf(QStringLiteral("SkyDensity")), 1.0);
    EXPECT_FALSE(m_panel->DefaultOf(QStringLiteral("Nothing")));
}

} // namespace
} // namespace halvorn::app
