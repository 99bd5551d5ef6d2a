/*
 * Checks how a window's width is shared among the rail, the list and the inspector when it is too
 * small for the widths asked for. Fit takes the room and the wanted widths and returns the widths
 * to show, and DockFits answers whether the panes at their narrowest still leave the content area
 * its minimum. Both are called without any object or state, so the tests need no setup.
 */
#include "viewmodels/layout/PaneFit.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace halvorn::app {
namespace {

struct FitCase {
    const char* name;
    double room;
    PaneFit::Widths wanted;
    PaneFit::Widths shown;
};

// GoogleTest prints a failing case through this operator, so the message shows the name and not
// raw bytes.
std::ostream& operator<<(std::ostream& out, const FitCase& fitCase) {
    return out << fitCase.name;
}

class PaneFitTest : public ::testing::TestWithParam<FitCase> {};

// The frame view of a 1,280-wide window leaves 1,207 (1,280 less the 61 of the views rail and two splitters).
constexpr double FrameViewRoom = 1207;
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

TEST_P(PaneFitTest, GivesWayInItsOrder) {
    const FitCase& fitCase = GetParam();
    const PaneFit::Widths shown = PaneFit::Fit(fitCase.room, fitCase.wanted);
    EXPECT_DOUBLE_EQ(shown.Rail, fitCase.shown.Rail);
    EXPECT_DOUBLE_EQ(shown.List, fitCase.shown.List);
    EXPECT_DOUBLE_EQ(shown.Inspector, fitCase.shown.Inspector);
}

// The expected widths leave 380 for the content. At 1300 the panes share 920: the list drops from
// 460 to 407, the inspector keeps 292 and the rail gets the other 221. At 1207 they share 827,
// which is 180 + 407 + 240.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaneFitTest,
    ::testing::Values(
        FitCase{"a wide window shows every pane as asked", 1900, {244, 460, 292}, {244, 460, 292}},
        FitCase{"a little short, the list gives way to its four columns, then the rail", 1300, {244, 460, 292},
                {221, 407, 292}},
        FitCase{"at 1,280 the list keeps four columns, the rail and inspector give way", FrameViewRoom,
                {244, 460, 292}, {180, 407, 240}},
        FitCase{"then the list goes under its four columns", 1100, {244, 460, 292}, {180, 300, 240}},
        FitCase{"a list already under four columns leaves it to the rail, then the inspector", 1080,
                {244, 230, 292}, {180, 230, 290}},
        FitCase{"then the inspector, down to 240", 1020, {244, 460, 292}, {180, 220, 240}},
        FitCase{"at the window's minimum the content area takes what is left", 827, {244, 460, 292},
                {180, 220, 240}},
        FitCase{"strips never give way", 300, {30, 0, 30}, {30, 0, 30}},
        FitCase{"a pane asked narrower than its narrowest keeps that width", 600, {244, 460, 200}, {180, 220, 200}},
        FitCase{"views without the list give the rail and inspector the room", 1213, {244, 0, 292}, {244, 0, 292}},
        FitCase{"a room not yet known takes every pane to its narrowest", Nan, {244, 460, 292}, {180, 220, 240}},
        FitCase{"widths not usable count as hidden", 1200, {-5, Nan, 292}, {0, 0, 292}}));

TEST(PaneFitDockTest, TheDockFitsWhileThePanesAtTheirNarrowestLeaveTheContentItsMinimum) {
    // The narrowest panes take 180 + 220 + 240 = 640, and 380 for the content makes 1020; one less
    // no longer fits.
    EXPECT_TRUE(PaneFit::DockFits(1020, 244, 460));
    EXPECT_FALSE(PaneFit::DockFits(1019, 244, 460));
    EXPECT_TRUE(PaneFit::DockFits(800, 0, 0)) << "the views without the list and the rail";
    // A rail of 30 is already below 180 and counts as 30, so 30 + 240 + 380 = 650 is the limit.
    EXPECT_TRUE(PaneFit::DockFits(650, 30, 0)) << "a folded rail asks for its strip alone";
    EXPECT_FALSE(PaneFit::DockFits(649, 30, 0));
    EXPECT_TRUE(PaneFit::DockFits(Nan, 244, 460)) << "a room not yet known folds nothing";
}

TEST(PaneFitContentTest, TheContentAreaKeepsItsMinimumWhileThePanesCanGiveWay) {
    // Starts at 1020, the smallest room in which these panes can still leave the content its
    // minimum.
    for (double room = 1020; room <= 1400; room += 7) {
        const PaneFit::Widths shown = PaneFit::Fit(room, {244, 460, 292});
        // The small allowance absorbs floating-point rounding where the content gets exactly its
        // minimum.
        EXPECT_GE(room - shown.Rail - shown.List - shown.Inspector, PaneFit::ContentMinimum - 1e-9) << room;
    }
}

} // namespace
} // namespace halvorn::app
