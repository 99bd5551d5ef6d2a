/*
 * Checks how the layout panel takes, refuses and stores an interface scale, and how it limits the
 * rail width. The fixture puts a panel over a settings saver whose writes wait in the manual
 * services, so a test runs the posted work before it loads the settings back. Starting values go
 * into m_settings before the panel is built, because the panel takes its first scale from them.
 * The room comes later through SetRoom, and scales are then measured against it.
 */
#include "viewmodels/layout/LayoutPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <utility>
#include <string>

namespace halvorn::app {
namespace {

// The panel over the settings saver alone.
class LayoutPanelTest : public ::testing::Test {
protected:
    // Declared first, so it is set up before the settings and the saver and outlives them.
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
};

TEST_F(LayoutPanelTest, StartsAsTheSettingsSay) {
    m_settings.UiScale = 1.5;
    LayoutPanel panel(m_saver);
    EXPECT_EQ(panel.UiScale(), 1.5);
}

TEST_F(LayoutPanelTest, TheScaleFollowsItsRules) {
    LayoutPanel panel(m_saver);
    panel.ApplyAutoUiScale(1.5);
    EXPECT_EQ(panel.UiScale(), 1.5);
    // A save queued by the automatic scale would be written here, so the 1.0 loaded next shows
    // that there was none.
    m_services.RunPosted();
    EXPECT_EQ(AppSettings::Load().UiScale, 1.0) << "an automatic scale is not stored";
    panel.SetUiScale(1.25);
    // An automatic scale gives way once a scale has been picked: 1.25 stays and 1.75 is dropped.
    panel.ApplyAutoUiScale(1.75);
    EXPECT_EQ(panel.UiScale(), 1.25);
    m_services.RunPosted();
    EXPECT_EQ(AppSettings::Load().UiScale, 1.25);
    EXPECT_TRUE(AppSettings::Load().UiScalePicked);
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
    // The 1.25 above was set in memory without a save, so after a refusal the load still finds
    // 1.0.
    EXPECT_EQ(AppSettings::Load().UiScale, GetParam().Taken ? GetParam().Scale : 1.0) << "a refused pick is not stored";
    EXPECT_EQ(panel.UiScaleRefusal().isEmpty(), GetParam().Taken) << panel.UiScaleRefusal().toStdString();
    // The spy was made after SetRoom, so the one signal counted comes from SetUiScale, whether the
    // pick was taken or refused.
    EXPECT_EQ(scaleChanged.count(), 1) << "a refusal tells the choice box to show the kept scale";
}

// At 1.5 the minimum is 900 × 1.5 = 1350 by 560 × 1.5 = 840, and a room of exactly that size is
// enough. At 2 it is 1800 × 1120, too much for 1600 × 1000. The empty room of the first case is an
// invalid QSizeF and refuses nothing.
INSTANTIATE_TEST_SUITE_P(Picks, LayoutPanelRoomTest,
                         ::testing::Values(ScaleInRoom{"NoRoomToldYet", {}, 2, true},
                                           ScaleInRoom{"OneAndAHalfOnALargeScreen", {1600, 1000}, 1.5, true},
                                           ScaleInRoom{"ExactlyTheScaledMinimum", {1350, 840}, 1.5, true},
                                           ScaleInRoom{"OnePixelTooNarrow", {1349, 840}, 1.5, false},
                                           ScaleInRoom{"OnePixelTooLow", {1350, 839}, 1.5, false},
                                           ScaleInRoom{"TwiceOnALargeScreen", {1600, 1000}, 2, false},
                                           ScaleInRoom{"BackToFullSize", {1600, 1000}, 1, true}),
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

// A stored size against the room of the screen the window opens on.
struct StoredInRoom {
    const char* Name;
    double Stored;
    QSizeF Room;
    double Used;
};

void PrintTo(const StoredInRoom& start, std::ostream* out) {
    *out << start.Name;
}

class LayoutPanelStartTest : public LayoutPanelTest, public ::testing::WithParamInterface<StoredInRoom> {};

TEST_P(LayoutPanelStartTest, UsesTheLargestSizeUpToTheStoredOneThatFitsAndKeepsThePick) {
    m_settings.UiScale = GetParam().Stored;
    m_settings.UiScalePicked = true;
    // Saved up front, so the load at the end would show a fallback that had overwritten the pick.
    m_settings.Save();
    LayoutPanel panel(m_saver);
    QSignalSpy scaleChanged(&panel, &LayoutPanel::UiScaleChanged);
    panel.SetRoom(GetParam().Room);
    m_services.RunPosted();
    const bool fallsBack = GetParam().Used != GetParam().Stored;
    EXPECT_EQ(panel.UiScale(), GetParam().Used);
    EXPECT_EQ(scaleChanged.count(), fallsBack ? 1 : 0);
    EXPECT_EQ(panel.UiScaleRefusal().isEmpty(), !fallsBack) << panel.UiScaleRefusal().toStdString();
    EXPECT_EQ(AppSettings::Load().UiScale, GetParam().Stored) << "the pick stays for a screen that holds it";
}

// A stored 2 needs 1800 × 1120 and fails on 1600 × 1000, while 1.75 needs 1575 × 980 and fits. On
// 1280 × 760 a stored 1.5 falls to 1.25, which needs 1125 × 700. A room of 800 is narrower than
// even the unscaled 900, yet the size goes no lower than 1.
INSTANTIATE_TEST_SUITE_P(Starts, LayoutPanelStartTest,
                         ::testing::Values(StoredInRoom{"FitsAsStored", 1.5, {1600, 1000}, 1.5},
                                           StoredInRoom{"TwiceOnALargeScreen", 2, {1600, 1000}, 1.75},
                                           StoredInRoom{"OneAndAHalfOnASmallLaptop", 1.5, {1280, 760}, 1.25},
                                           StoredInRoom{"NothingAboveFullSizeFits", 1.25, {800, 600}, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LayoutPanelTest, AStoredSizeComesBackOnAScreenThatHoldsIt) {
    m_settings.UiScale = 2;
    m_settings.UiScalePicked = true;
    LayoutPanel panel(m_saver);
    panel.SetRoom({1600, 1000});
    ASSERT_EQ(panel.UiScale(), 1.75);
    // The panel remembers the stored 2 while it shows 1.75, so a room that holds 1800 × 1120
    // brings it back and clears the refusal.
    panel.SetRoom({2560, 1400});
    EXPECT_EQ(panel.UiScale(), 2);
    EXPECT_EQ(panel.UiScaleRefusal(), QString());
}

TEST_F(LayoutPanelTest, TheRailStartsAt244AndStaysWithinItsLimits) {
    LayoutPanel panel(m_saver);
    EXPECT_EQ(panel.RailWidth(), 244);
    QSignalSpy changed(&panel, &LayoutPanel::RailWidthChanged);
    // The order counts: not-a-number comes after 300 and must leave that 300 in place. The other
    // widths are held between 180 and 560.
    const std::pair<double, double> cases[] = {{100, 180}, {600, 560}, {300, 300}, {std::nan(""), 300}};
    for (const auto& [asked, kept] : cases) {
        panel.SetRailWidth(asked);
        EXPECT_EQ(panel.RailWidth(), kept) << asked;
    }
    EXPECT_EQ(changed.count(), 3) << "a width that changes nothing is not announced";
}

} // namespace
} // namespace halvorn::app
