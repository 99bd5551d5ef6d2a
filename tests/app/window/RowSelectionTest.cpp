/*
 * Checks which rows a click leaves selected, which row becomes current and which becomes the
 * anchor. One table covers plain, Ctrl, Shift and Ctrl+Shift clicks: each entry lists row numbers,
 * which the test turns into pointers, passes to RowSelection::Click and compares with all three
 * parts of the result. A separate test covers a clicked row that is missing from the shown list.
 */
#include "window/RowSelection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace halvorn::app {
namespace {

// The rows are only compared by address.
FrameRow* R(int i) {
    // These addresses point at no real row, so they must never be dereferenced. Adding 1 keeps row
    // 0 apart from nullptr, which means "none" here: R(0) is 0x100 and R(4) is 0x500.
    return reinterpret_cast<FrameRow*>(static_cast<std::uintptr_t>(0x100 * (i + 1)));
}

struct ClickCase {
    // Becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
    const char* Name;
    std::vector<int> Selected;
    int Anchor; // -1: none
    int Clicked;
    bool Ctrl;
    bool Shift;
    std::vector<int> Expected;
    int Current; // -1: none
    int NewAnchor;
};

class RowSelectionTable : public ::testing::TestWithParam<ClickCase> {};

TEST_P(RowSelectionTable, AClickGivesTheSelectionTheCurrentRowAndTheAnchor) {
    const ClickCase& c = GetParam();
    const std::vector<FrameRow*> shown{R(0), R(1), R(2), R(3), R(4)};
    std::vector<FrameRow*> selected;
    for (int i : c.Selected) {
        selected.push_back(R(i));
    }
    const auto result =
        RowSelection::Click(shown, selected, c.Anchor < 0 ? nullptr : R(c.Anchor), R(c.Clicked), c.Ctrl, c.Shift);
    std::vector<FrameRow*> expected;
    for (int i : c.Expected) {
        expected.push_back(R(i));
    }
    // Vectors compare in order too: CtrlShiftAddsTheRange must give 0, 3, 4, not 3, 4, 0.
    EXPECT_EQ(result.Selected, expected);
    EXPECT_EQ(result.Current, c.Current < 0 ? nullptr : R(c.Current));
    EXPECT_EQ(result.Anchor, c.NewAnchor < 0 ? nullptr : R(c.NewAnchor));
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, RowSelectionTable,
    ::testing::Values(ClickCase{"PlainReplaces", {0, 1}, 0, 3, false, false, {3}, 3, 3},
                      ClickCase{"CtrlAdds", {1}, 1, 3, true, false, {1, 3}, 3, 3},
                      ClickCase{"CtrlRemovesAndShowsTheFirstLeft", {1, 3}, 3, 3, true, false, {1}, 1, 3},
                      ClickCase{"CtrlRemovesTheLastRow", {2}, 2, 2, true, false, {}, -1, 2},
                      ClickCase{"ShiftSelectsDownFromTheAnchor", {1}, 1, 3, false, true, {1, 2, 3}, 3, 1},
                      ClickCase{"ShiftSelectsUpFromTheAnchor", {3}, 3, 0, false, true, {0, 1, 2, 3}, 0, 3},
                      ClickCase{"ShiftReplacesTheOldRange", {0, 1, 2}, 2, 3, false, true, {2, 3}, 3, 2},
                      ClickCase{"CtrlShiftAddsTheRange", {0}, 3, 4, true, true, {0, 3, 4}, 4, 3},
                      ClickCase{"ShiftWithoutAnAnchorSelectsTheRow", {}, -1, 2, false, true, {2}, 2, 2}),
    [](const auto& info) { return info.param.Name; });

TEST(RowSelection, AClickOnARowNoLongerShownKeepsTheSelection) {
    const std::vector<FrameRow*> shown{R(0), R(1)};
    const auto result = RowSelection::Click(shown, {R(1)}, R(1), R(7), false, false);
    EXPECT_EQ(result.Selected, std::vector<FrameRow*>{R(1)});
    EXPECT_EQ(result.Current, R(1));
}

} // namespace
} // namespace halvorn::app
