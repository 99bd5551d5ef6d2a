#include "viewmodels/layout/LayoutPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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

// A pick against the room of the window's screen: taken when the scaled minimum (900 × 560 at 100 %) fits it.
struct ScaleInRoom {
    const char* Name;
    QSizeF Room;
    double Scale;
    bool Taken;
};

void PrintTo(const ScaleInRoom& pick, std::ostream* out) {
    *out << pick.Name;
}

class LayoutPanelRoomTest : public LayoutPanelTest, public ::testing::WithParamInterface<ScaleInRoom> {};

TEST_P(LayoutPanelRoomTest, TakesAScaleOnlyWhenTheScaledMinimumFits) {
    m_settings.UiScale = 1.25;
    LayoutPanel panel(m_saver);
    panel.SetRoom(GetParam().Room);
    QSignalSpy scaleChanged(&panel, &LayoutPanel::UiScaleChanged);
    panel.SetUiScale(GetParam().Scale);
    m_services.RunPosted();
    EXPECT_EQ(panel.UiScale(), GetParam().Taken ? GetParam().Scale : 1.25);
    EXPECT_EQ(AppSettings::Load().UiScale, GetParam().Taken ? GetParam().Scale : 1.0) << "a refused pick is not stored";
    EXPECT_EQ(panel.UiScaleRefusal().isEmpty(), GetParam().Taken) << panel.UiScaleRefusal().toStdString();
    EXPECT_EQ(scaleChanged.count(), 1) << "a refusal tells the choice box to show the kept scale";
}

INSTANTIATE_TEST_SUITE_P(Picks, LayoutPanelRoomTest,
                         ::testing::Values(ScaleInRoom{"NoRoomToldYet", {}, 2, true},
                                           ScaleInRoom{"OneAndAHalfOnALargeScreen", {1600, 1000}, 1.5, true},
                                           ScaleInRoom{"ExactlyTheScaledMinimum", {1350, 840}, 1.5, true},
                                           ScaleInRoom{"OnePixelTooNarrow", {1349, 840}, 1.5, false},
                                           ScaleInRoom{"OnePixelTooLow", {1350, 839}, 1.5, false},
                                           ScaleInRoom{"TwiceOnALargeScreen", {1600, 1000}, 2, false},
                                           ScaleInRoom{"FullSizeOnAScreenSmallerThanTheMinimum", {800, 600}, 1, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LayoutPanelTest, ARefusalSaysWhatTheScaleNeedsAndGoesWithTheNextPickTaken) {
    LayoutPanel panel(m_saver);
    panel.SetRoom({1280, 760});
    QSignalSpy refusals(&panel, &LayoutPanel::UiScaleRefusalChanged);
    panel.SetUiScale(1.5);
    EXPECT_EQ(panel.UiScaleRefusal(), QStringLiteral("Interface size 150% needs a window of at least 1350 × 840, and "
                                                     "this screen has room for 1280 × 760: the size stays at 100%."));
    panel.SetUiScale(1.25);
    EXPECT_EQ(panel.UiScale(), 1.25);
    EXPECT_EQ(panel.UiScaleRefusal(), QString());
    EXPECT_EQ(refusals.count(), 2);
}

} // namespace
} // namespace halvorn::app
