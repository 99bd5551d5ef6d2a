/*
 * Checks the texts of the frame menu's entries against a table of cases: the facts of a case go
 * through FrameMenu::For, and the texts of the result are compared one by one with the expected
 * menu. A text left out of an expected menu keeps its default, so that default is checked as well
 * and not skipped.
 */
#include "window/FrameMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::app {
namespace {

struct MenuCase {
    const char* Name;
    FrameMenu::Facts Facts;
    FrameMenu Expected;
};

class FrameMenuTable : public ::testing::TestWithParam<MenuCase> {};

TEST_P(FrameMenuTable, TheEntriesFollowTheFrameTheSelectionAndTheMode) {
    const MenuCase& c = GetParam();
    const FrameMenu menu = FrameMenu::For(c.Facts);
    EXPECT_EQ(menu.StackSelected, c.Expected.StackSelected);
    EXPECT_EQ(menu.Approve, c.Expected.Approve);
    EXPECT_EQ(menu.Reject, c.Expected.Reject);
    EXPECT_EQ(menu.Auto, c.Expected.Auto);
    EXPECT_EQ(menu.StackAll, c.Expected.StackAll);
}

// Filter and target count without their outer spaces: " Ha " and "M 31 " give "Ha frames of M 31",
// and a filter of two spaces counts as none.
const std::vector<MenuCase> Cases{
    {"UnreadableOrNotALight", {.Judgeable = false, .Manual = true, .SelectedCount = 4}, {}},
    {"OneRowChosenByTheChecks", {.Judgeable = true}, {.Approve = "Approve", .Reject = "Reject"}},
    {"OneRowJudgedByHand",
     {.Judgeable = true, .Manual = true},
     {.Approve = "Approve", .Reject = "Reject", .Auto = "Back to automatic verdict"}},
    {"OneOfFourSelected",
     {.Judgeable = true, .SelectedCount = 4},
     {.StackSelected = "Stack the 4 selected frames…",
      .Approve = "Approve the 4 selected",
      .Reject = "Reject the 4 selected",
      .Auto = "Back to automatic verdict (4)"}},
    {"ViewerWithFilterAndTarget",
     {.Judgeable = true, .ViewerMode = true, .Filter = " Ha ", .Target = "M 31 "},
     {.StackAll = "Stack all Ha frames of M 31 in this folder…"}},
    {"ViewerWithoutFilterOrTarget",
     {.Judgeable = true, .ViewerMode = true, .Filter = "  "},
     {.StackAll = "Stack all frames of this filter in this folder…"}},
    {"ViewerWithASelection",
     {.Judgeable = true, .SelectedCount = 2, .ViewerMode = true, .Filter = "L"},
     {.StackSelected = "Stack the 2 selected frames…", .StackAll = "Stack all L frames in this folder…"}},
};

// Name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FrameMenuTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
