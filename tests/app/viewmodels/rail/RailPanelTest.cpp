#include "viewmodels/rail/RailPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

namespace halvorn::app {
namespace {

using std::chrono::milliseconds;

// The panel over the settings saver and the timers alone.
class RailPanelTest : public ::testing::Test {
protected:
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    RailPanel m_panel{m_saver, m_services};
};

TEST_F(RailPanelTest, TheRailShowsOnlyWhereItHasAPlaceAndAsAStripWhileFolded) {
    struct Case {
        bool HasPlace;
        bool Folded;
        bool Rail;
        bool Strip;
    };
    for (const Case& c : {Case{false, false, false, false}, Case{false, true, false, false},
                          Case{true, false, true, false}, Case{true, true, false, true}}) {
        m_panel.SetHasPlace(c.HasPlace);
        m_panel.SetIsRailFolded(c.Folded);
        EXPECT_EQ(m_panel.ShowRail(), c.Rail) << c.HasPlace << c.Folded;
        EXPECT_EQ(m_panel.ShowRailStrip(), c.Strip) << c.HasPlace << c.Folded;
    }
}

TEST_F(RailPanelTest, TheToggleFlipsAndStoresTheFold) {
    m_settings.RailFolded = true;
    RailPanel panel(m_saver, m_services);
    EXPECT_TRUE(panel.IsRailFolded()) << "starts as the settings say";
    QSignalSpy shown(&panel, &RailPanel::RailShownChanged);
    EXPECT_TRUE(panel.ToggleRailCommand()->Run());
    EXPECT_FALSE(panel.IsRailFolded());
    m_services.RunPosted();
    EXPECT_FALSE(AppSettings::Load().RailFolded);
    EXPECT_TRUE(panel.ToggleRailCommand()->Run());
    m_services.RunPosted();
    EXPECT_TRUE(AppSettings::Load().RailFolded);
    panel.SetIsRailFolded(true);
    EXPECT_EQ(shown.count(), 2) << "the same fold again changes nothing";
}

TEST_F(RailPanelTest, TheSearchSettlesOnceAfterThePauseSinceTheLastKey) {
    QSignalSpy changed(&m_panel, &RailPanel::RailSearchChanged);
    QSignalSpy settled(&m_panel, &RailPanel::RailSearchSettled);
    m_panel.SetRailSearch("m");
    m_services.Advance(milliseconds(100));
    m_panel.SetRailSearch("m3");
    m_services.Advance(milliseconds(170));
    EXPECT_EQ(settled.count(), 0) << "typing goes on";
    m_services.Advance(milliseconds(20));
    EXPECT_EQ(settled.count(), 1);
    EXPECT_EQ(changed.count(), 2) << "each key is announced at once";
    EXPECT_TRUE(m_panel.HasRailSearch());

    m_panel.SetRailSearch("m3");
    m_services.Advance(milliseconds(400));
    EXPECT_EQ(settled.count(), 1) << "the same text is no change";
    m_panel.SetRailSearch("  ");
    EXPECT_FALSE(m_panel.HasRailSearch()) << "blanks are no search";
    EXPECT_TRUE(m_panel.ClearRailSearchCommand()->Run());
    EXPECT_TRUE(m_panel.RailSearch().isEmpty());
    m_services.Advance(milliseconds(200));
    EXPECT_EQ(settled.count(), 2);
}

} // namespace
} // namespace halvorn::app
