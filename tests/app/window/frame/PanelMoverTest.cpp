/*
 * Checks the arithmetic that places a floating panel, first through the function Place alone and
 * then through a PanelMover driven by drags. The mover starts from a default place, keeps a chosen
 * one once a drag has ended, and clamps either into the host and workspace. Plain numbers stand
 * for the window, so no QML is involved.
 */
#include "window/PanelMover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace halvorn::app {
namespace {

// Where a panel asked to be somewhere goes in a host 1000 across whose workspace ends at 700.
struct PlaceCase {
    const char* Name;
    // The panel's top left corner as asked for, before clamping.
    QPointF Wanted;
    double PanelWidth;
    double PanelHeight;
    QPointF Placed;
    // The room from the placed top down to 700, but at least 160: a top at 400 leaves 300, while
    // one at 580 would leave 120 and gets 160.
    double MaxHeight;
};

void PrintTo(const PlaceCase& row, std::ostream* out) {
    *out << row.Name;
}

class PanelMoverPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PanelMoverPlace, ClampsIntoTheRoom) {
    const auto& row = GetParam();
    const auto placed = PanelMover::Place(
        row.Wanted,
        {.HostWidth = 1000, .WorkspaceBottom = 700, .PanelWidth = row.PanelWidth, .PanelHeight = row.PanelHeight});
    EXPECT_EQ(placed.Translation, row.Placed);
    EXPECT_EQ(placed.MaxHeight, row.MaxHeight);
}

// The left edge stays between 0 and 1000 less the panel's width, or at 0 if that is negative.
// Downwards, 120 of a panel must stay above 700, or all of it if it is lower than that: 500 high
// stops at 580, 90 high at 610.
INSTANTIATE_TEST_SUITE_P(Rooms, PanelMoverPlace,
                         ::testing::Values(PlaceCase{"inside", {100, 50}, 300, 400, {100, 50}, 650},
                                           PlaceCase{"wider_than_its_host", {300, 50}, 1200, 200, {0, 50}, 650},
                                           PlaceCase{"far_right", {900, 50}, 300, 200, {700, 50}, 650},
                                           PlaceCase{"above_the_top", {100, -40}, 300, 200, {100, 0}, 700},
                                           PlaceCase{"tall_panel_dragged_down", {100, 900}, 300, 500, {100, 580}, 160},
                                           PlaceCase{"short_panel_dragged_down", {100, 900}, 300, 90, {100, 610}, 160},
                                           PlaceCase{"height_floor", {100, 560}, 300, 500, {100, 560}, 160},
                                           PlaceCase{"room_below", {100, 400}, 300, 200, {100, 400}, 300}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The mover as the panel's title strip drives it.
class PanelMoverDrag : public ::testing::Test {
protected:
    // Leaves the default 20 short of the rightmost place, 1000 - 300 = 700, so it is used
    // unclamped.
    PanelMoverDrag() {
        m_mover.setHostWidth(1000);
        m_mover.setWorkspaceBottom(700);
        m_mover.setPanelWidth(300);
        m_mover.setPanelHeight(200);
        m_mover.setDefaultX(680);
        m_mover.setDefaultY(44);
    }
    PanelMover m_mover;
};

TEST_F(PanelMoverDrag, FollowsItsDefaultUntilDragged) {
    EXPECT_EQ(m_mover.x(), 680);
    EXPECT_EQ(m_mover.y(), 44);
    m_mover.setHostWidth(1200);
    // In the old host of 1000 this would be clamped to 700; the wider one allows up to 900.
    m_mover.setDefaultX(880);
    EXPECT_EQ(m_mover.x(), 880) << "the window grew: the panel keeps to the viewer's right edge";
    EXPECT_FALSE(m_mover.Chosen().has_value());
}

// A panel docked at the foot of the viewer: its default gives its bottom edge, and it stays docked until dragged.
TEST_F(PanelMoverDrag, ADefaultFromTheBottomPutsThePanelsBottomEdgeThere) {
    m_mover.setProperty("fromBottom", true);
    m_mover.setDefaultY(690);
    // The bottom edge at 690 less the height of 200.
    EXPECT_EQ(m_mover.y(), 490);
    EXPECT_TRUE(m_mover.docked());
    m_mover.setPanelHeight(250);
    EXPECT_EQ(m_mover.y(), 440) << "a taller panel keeps its bottom edge";
    m_mover.dragStart(700, 450);
    m_mover.dragMove(700, 300);
    m_mover.dragEnd();
    EXPECT_FALSE(m_mover.docked());
}

TEST_F(PanelMoverDrag, AnUnknownDefaultPutsThePanelNearTheCorner) {
    m_mover.setDefaultX(std::nan(""));
    // One unknown coordinate is enough: y gives up its default of 44 as well.
    EXPECT_EQ(m_mover.x(), 8);
    EXPECT_EQ(m_mover.y(), 8);
}

TEST_F(PanelMoverDrag, ReleasingPastTheEdgeKeepsTheClampedPlace) {
    m_mover.dragStart(700, 50); // 20 right of the panel's left edge, 6 below its top
    // Less the 20 and 6 of the grip, the pointer asks for 1480 and 94; only x is past its limit of
    // 700.
    m_mover.dragMove(1500, 100);
    EXPECT_EQ(m_mover.x(), 700);
    EXPECT_EQ(m_mover.y(), 94);
    m_mover.dragEnd();
    ASSERT_TRUE(m_mover.Chosen().has_value());
    EXPECT_EQ(*m_mover.Chosen(), QPointF(700, 94)) << "the clamped place is kept, not the pointer's";
    m_mover.setDefaultX(100);
    EXPECT_EQ(m_mover.x(), 700) << "after a drag the default no longer counts";
}

TEST_F(PanelMoverDrag, ALostCaptureEndsTheDragWhereTheLastMoveLeftIt) {
    m_mover.dragStart(700, 50);
    m_mover.dragMove(600, 150);
    m_mover.dragLost();
    EXPECT_FALSE(m_mover.dragging());
    EXPECT_EQ(m_mover.x(), 580);
    m_mover.dragMove(100, 100);
    EXPECT_EQ(m_mover.x(), 580) << "moves after the drag ended do nothing";
}

TEST_F(PanelMoverDrag, AShrunkWindowClampsTheChosenPlaceAgainWithoutForgettingIt) {
    m_mover.dragStart(700, 50);
    // 720 - 20 = 700 is the rightmost place in a host of 1000. At 800 the limit is 500, yet the
    // chosen 700 is only clamped for showing, not overwritten.
    m_mover.dragMove(720, 50);
    m_mover.dragEnd();
    m_mover.setHostWidth(800);
    EXPECT_EQ(m_mover.x(), 500);
    m_mover.setHostWidth(1000);
    EXPECT_EQ(m_mover.x(), 700) << "the chosen place comes back when there is room again";
}

} // namespace
} // namespace halvorn::app
