/*
 * Turns presses, moves and ends into pane widths and checks the numbers. Table cases press at 0
 * and feed each returned width into the next move, so a case follows a whole drag. The single
 * tests cover moves without a press, a second press and a pane shown narrower than it asks for.
 */
#include "window/SplitterDrag.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace halvorn::app {
namespace {

using Pane = SplitterDrag::Pane;

// Moves and Widths are read with the same index, so both lists need the same length.
struct DragCase {
    const char* Name;
    Pane Dragged;
    double StartWidth;
    std::vector<double> Moves;  // pointer positions after a press at 0
    std::vector<double> Widths; // the width after each move
};

class SplitterDragTable : public ::testing::TestWithParam<DragCase> {};

TEST_P(SplitterDragTable, TheWidthFollowsEachStepWithinItsLimits) {
    const DragCase& c = GetParam();
    SplitterDrag drag;
    drag.Press(c.Dragged, 0);
    double width = c.StartWidth;
    for (std::size_t i = 0; i < c.Moves.size(); ++i) {
        const std::optional<double> next = drag.Move(c.Moves[i], width);
        ASSERT_TRUE(next.has_value());
        width = *next;
        EXPECT_DOUBLE_EQ(width, c.Widths[i]) << "after the move to " << c.Moves[i];
    }
}

// The list at 880 stops at 900 for the move to 100, and the move back to 90 gives 890: the 10 back
// count from the limit, with no overshoot to make up. The inspector's sign is reversed, so 20 to
// the right takes 292 to 272.
INSTANTIATE_TEST_SUITE_P(
    Panes, SplitterDragTable,
    ::testing::Values(DragCase{"ListGrowsToTheRight", Pane::List, 460, {10, 25}, {470, 485}},
                      DragCase{"ListStopsAt900AndComesBackAtOnce", Pane::List, 880, {100, 90}, {900, 890}},
                      DragCase{"ListStopsAt220", Pane::List, 240, {-100, -90}, {220, 230}},
                      DragCase{"RailStopsAt180And560", Pane::Rail, 244, {-200, 600}, {180, 560}},
                      DragCase{"InspectorNarrowsToTheRight", Pane::Inspector, 292, {20, 100}, {272, 240}},
                      DragCase{"InspectorWidensToTheLeftUpTo640", Pane::Inspector, 292, {-40, -500}, {332, 640}}),
    [](const auto& info) { return info.param.Name; });

TEST(SplitterDrag, MovesWithoutAPressOrAfterTheEndChangeNothing) {
    SplitterDrag drag;
    EXPECT_FALSE(drag.Move(50, 460).has_value());
    drag.Press(Pane::List, 100);
    EXPECT_EQ(drag.Move(120, 460), 480.0);
    drag.End();
    EXPECT_FALSE(drag.Dragged().has_value());
    EXPECT_FALSE(drag.Move(200, 480).has_value()) << "a lost capture ends the drag like a release";
}

TEST(SplitterDrag, APressOnAnotherSplitterReplacesTheDrag) {
    SplitterDrag drag;
    drag.Press(Pane::Rail, 0);
    drag.Press(Pane::List, 300);
    EXPECT_EQ(drag.Dragged(), Pane::List);
    EXPECT_EQ(drag.Move(310, 460), 470.0) << "measured from the second press, on the list";
}

// A pane narrowed by a small window shows less than it asks for: the drag moves what the user sees.
TEST(SplitterDrag, ANarrowedPaneMovesFromTheWidthItShows) {
    SplitterDrag drag;
    drag.Press(Pane::List, 0, 291);
    EXPECT_EQ(drag.Move(-10, 460), 281.0) << "the first step starts at the shown width, not at the 460 asked for";
    EXPECT_EQ(drag.Move(-20, 281), 271.0);
    drag.Press(Pane::Inspector, 0, 250);
    EXPECT_EQ(drag.Move(-10, 292), 260.0) << "the inspector widens from the 250 it shows";
    // The press gives 300 but the move gives 244, and 244 + 5 is expected: a larger width at the
    // press does not replace the one asked for.
    drag.Press(Pane::Rail, 0, 300);
    EXPECT_EQ(drag.Move(5, 244), 249.0) << "a pane shown at its width moves from it";
}

} // namespace
} // namespace halvorn::app
