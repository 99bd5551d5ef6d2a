#include "viewmodels/layout/LayoutPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

// The panel over the settings saver alone.
class LayoutPanelTest : public ::testing::Test {
protected:
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
};

TEST_F(LayoutPanelTest, StartsAsTheSettingsSay) {
    m_settings.UiScale = 1.5;
    m_settings.InspectorFolded = true;
    LayoutPanel panel(m_saver);
    EXPECT_EQ(panel.UiScale(), 1.5);
    EXPECT_FALSE(panel.IsInspectorVisible());
}

TEST_F(LayoutPanelTest, TheScaleFollowsItsRules) {
    LayoutPanel panel(m_saver);
    panel.ApplyAutoUiScale(1.5);
    EXPECT_EQ(panel.UiScale(), 1.5);
    m_services.RunPosted();
    EXPECT_EQ(AppSettings::Load().UiScale, 1.0) << "an automatic scale is not stored";
    panel.SetUiScale(1.25);
    panel.ApplyAutoUiScale(1.75);
    EXPECT_EQ(panel.UiScale(), 1.25);
    m_services.RunPosted();
    EXPECT_EQ(AppSettings::Load().UiScale, 1.25);
    EXPECT_TRUE(AppSettings::Load().UiScalePicked);
}

TEST_F(LayoutPanelTest, TheInspectorToggleFlipsAndStoresItsFold) {
    LayoutPanel panel(m_saver);
    QSignalSpy changed(&panel, &LayoutPanel::IsInspectorVisibleChanged);
    ASSERT_TRUE(panel.IsInspectorVisible());
    EXPECT_TRUE(panel.ToggleInspectorCommand()->Run());
    EXPECT_FALSE(panel.IsInspectorVisible());
    m_services.RunPosted();
    EXPECT_TRUE(AppSettings::Load().InspectorFolded);
    EXPECT_TRUE(panel.ToggleInspectorCommand()->Run());
    EXPECT_TRUE(panel.IsInspectorVisible());
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace halvorn::app
