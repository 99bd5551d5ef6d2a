/*
 * Checks when the inspector column shows as a full dock, as a folded strip or not at all. Three
 * things decide it: the stored fold, whether the view has the column (the function given to the
 * panel) and whether the window has room (SetDockHasRoom). The toggle changes the fold and hands
 * it to the saver, whose write is run by RunPosted, so the tests reload the settings after that
 * call. The width is held within limits of its own.
 */
#include "viewmodels/details/DetailsPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>

namespace halvorn::app {
namespace {

// The panel over the settings saver and a view that leaves room for the column or not.
class DetailsPanelTest : public ::testing::Test {
protected:
    // Declared first, so it is in place before the settings and the saver and is taken down after
    // them.
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
};

TEST_F(DetailsPanelTest, StartsFoldedWhenTheSettingsSaySo) {
    m_settings.InspectorFolded = true;
    DetailsPanel panel(m_saver, [] { return true; });
    EXPECT_FALSE(panel.IsInspectorVisible());
    EXPECT_TRUE(panel.ShowInspectorStrip());
    EXPECT_FALSE(panel.ShowInspectorDock());
    EXPECT_EQ(panel.InspectorWidth(), 292);
}

TEST_F(DetailsPanelTest, TheToggleFlipsAndStoresItsFold) {
    DetailsPanel panel(m_saver, [] { return true; });
    QSignalSpy changed(&panel, &DetailsPanel::InspectorChanged);
    ASSERT_TRUE(panel.ShowInspectorDock());
    EXPECT_TRUE(panel.ToggleInspectorCommand()->Run());
    EXPECT_FALSE(panel.IsInspectorVisible());
    EXPECT_TRUE(panel.ShowInspectorStrip());
    m_services.RunPosted();
    EXPECT_TRUE(AppSettings::Load().InspectorFolded);
    EXPECT_TRUE(panel.ToggleInspectorCommand()->Run());
    m_services.RunPosted();
    EXPECT_FALSE(AppSettings::Load().InspectorFolded);
    EXPECT_EQ(changed.count(), 2);
}

// A window too narrow for the dock folds it to its strip and keeps the setting; the toggle then opens it anyway,
// the next toggle folds it, and a window with room again shows the dock the setting asks for.
TEST_F(DetailsPanelTest, ADockWithoutRoomShowsFoldedUntilTheUserOpensItThere) {
    DetailsPanel panel(m_saver, [] { return true; });
    QSignalSpy changed(&panel, &DetailsPanel::InspectorChanged);
    panel.SetDockHasRoom(false);
    EXPECT_FALSE(panel.ShowInspectorDock());
    EXPECT_TRUE(panel.ShowInspectorStrip());
    EXPECT_TRUE(panel.IsInspectorVisible()) << "the setting stays";
    EXPECT_EQ(changed.count(), 1);

    // The setting is still open here, so this toggle leaves it alone and overrides the lack of
    // room. The next one folds the setting and the third opens it again, which is why the stored
    // value ends as false.
    EXPECT_TRUE(panel.ToggleInspectorCommand()->Run());
    EXPECT_TRUE(panel.ShowInspectorDock()) << "opened where it has no room, it shows anyway";
    EXPECT_FALSE(panel.ShowInspectorStrip());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(panel.ToggleInspectorCommand()->Run());
    EXPECT_FALSE(panel.ShowInspectorDock());
    EXPECT_FALSE(panel.IsInspectorVisible());
    EXPECT_TRUE(panel.ToggleInspectorCommand()->Run());
    EXPECT_TRUE(panel.ShowInspectorDock());

    // Room comes and goes: the dock folds for the room again.
    panel.SetDockHasRoom(true);
    EXPECT_TRUE(panel.ShowInspectorDock());
    // Had the user's opening outlived the return of room, the dock would stay open here.
    panel.SetDockHasRoom(false);
    EXPECT_FALSE(panel.ShowInspectorDock());
    panel.SetDockHasRoom(true);
    EXPECT_TRUE(panel.ShowInspectorDock());
    m_services.RunPosted();
    EXPECT_FALSE(AppSettings::Load().InspectorFolded);
}

TEST_F(DetailsPanelTest, AViewWithoutTheColumnHidesDockAndStripButKeepsTheFold) {
    // This stands for the view's column, not the window's width. The panel asks through the
    // reference, so changing the variable changes the answer.
    bool room = true;
    DetailsPanel panel(m_saver, [&room] { return room; });
    room = false;
    panel.ViewChanged();
    EXPECT_FALSE(panel.ShowInspectorDock());
    EXPECT_FALSE(panel.ShowInspectorStrip());
    EXPECT_TRUE(panel.IsInspectorVisible());
    EXPECT_TRUE(panel.ToggleInspectorCommand()->Run());
    EXPECT_FALSE(panel.ShowInspectorStrip());
    // Nobody calls ViewChanged here, yet the strip appears, because the panel asks the view again
    // when questioned. It is the strip and not the dock, as the toggle above folded the column
    // while it was hidden.
    room = true;
    EXPECT_TRUE(panel.ShowInspectorStrip());
}

struct WidthCase {
    const char* Name;
    double Asked;
    double Kept;
};

void PrintTo(const WidthCase& row, std::ostream* out) {
    *out << row.Name;
}

class InspectorWidthTest : public DetailsPanelTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(InspectorWidthTest, TheWidthStaysWithinItsLimits) {
    DetailsPanel panel(m_saver, [] { return true; });
    panel.SetInspectorWidth(GetParam().Asked);
    EXPECT_EQ(panel.InspectorWidth(), GetParam().Kept);
}

// The limits are 240 and 640, both allowed: 100 becomes 240 and 900 becomes 640. NaN is neither
// below nor above a limit, so comparing with the limits cannot catch it; the panel keeps its 292.
INSTANTIATE_TEST_SUITE_P(Widths, InspectorWidthTest,
                         ::testing::Values(WidthCase{"within", 400, 400}, WidthCase{"too narrow", 100, 240},
                                           WidthCase{"too wide", 900, 640}, WidthCase{"lower limit", 240, 240},
                                           WidthCase{"upper limit", 640, 640},
                                           WidthCase{"not a number", std::numeric_limits<double>::quiet_NaN(), 292}),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
} // namespace halvorn::app
