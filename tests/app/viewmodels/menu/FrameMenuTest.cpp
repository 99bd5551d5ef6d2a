/*
 * Checks the context menu of a frame in two stages. FrameMenu::For turns facts about the frame,
 * the selection and the mode into the texts of the entries, and AddTo turns those texts into menu
 * items with keys, separators and actions. The first table compares the texts alone, the second
 * the finished menu written out as lines. Two further tests run the actions and record which
 * callbacks were called.
 */
#include "viewmodels/menu/FrameMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::app {
namespace {

struct MenuCase {
    const char* Name;
    FrameMenu::Facts Facts;
    // A text left empty means that the entry must not appear, so a case lists only the entries it
    // expects.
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

// A frame that cannot be judged gets no entries, even when it is marked as judged by hand with
// four selected. A single row offers the way back to automatic only if it was judged by hand, but
// a selection of four offers it regardless of the clicked row, with the count in the text. In
// viewer mode the verdict entries are gone and the whole folder can be stacked instead; " Ha " and
// "M 31 " are trimmed, and a filter of blanks counts as none.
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

INSTANTIATE_TEST_SUITE_P(Cases, FrameMenuTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The built menu written line by line: "---" a separator, an entry's text with its hint after "|" and "(off)"
// when disabled.
std::vector<std::string> Lines(const std::vector<MenuItem>& items) {
    std::vector<std::string> lines;
    for (const MenuItem& item : items) {
        if (item.What == MenuItem::Kind::Separator) {
            lines.push_back("---");
            continue;
        }
        std::string line = item.Text.toStdString();
        // The hint of these entries is their key, so "Approve | W" checks text and key together.
        line += item.Hint.isEmpty() ? "" : " | " + item.Hint.toStdString();
        line += item.Enabled ? "" : " (off)";
        lines.push_back(line);
    }
    return lines;
}

struct BuiltCase {
    const char* Name;
    FrameMenu::Facts Facts;
    std::vector<std::string> Expected;
};

class FrameMenuBuilt : public ::testing::TestWithParam<BuiltCase> {};

// While a stack runs, the stack entries are shown refused.
TEST_P(FrameMenuBuilt, TheEntriesComeInTheirOrderWithTheirKeysAndStackingRefused) {
    MenuBuilder builder;
    // No callbacks are given: this test reads the items and does not run them. Only the stack
    // entries come out as "(off)", while verdicts and copying stay available.
    FrameMenu::For(GetParam().Facts).AddTo(builder, {.Stacking = true});
    EXPECT_EQ(Lines(builder.TakeItems()), GetParam().Expected);
}

TEST(FrameMenuStacking, TheStackEntriesOpenTheirSetWhenNoStackRuns) {
    MenuBuilder builder;
    std::vector<std::string> opened;
    FrameMenu::For({.Judgeable = true, .SelectedCount = 2, .ViewerMode = false})
        .AddTo(builder, {.StackSelected = [&] { opened.push_back("selected"); },
                         .StackAll = [&] { opened.push_back("all"); }});
    const std::vector<MenuItem> items = builder.TakeItems();
    // Stops the test before items[0] is read from an empty list.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].Text, QStringLiteral("Stack the 2 selected frames…"));
    EXPECT_TRUE(items[0].Enabled);
    EXPECT_TRUE(items[0].ToolTip.isEmpty());
    // Runs the item's action directly. Only "selected" may be recorded, which shows that the two
    // stack callbacks are not mixed up.
    items[0].Action();
    EXPECT_EQ(opened, std::vector<std::string>{"selected"});
}

// Copying the path is offered in each case, even for a frame that cannot be judged. Separators
// appear only between groups that have entries, so that frame's menu is a single line without one.
const std::vector<BuiltCase> BuiltCases{
    {"DarkFrameOrUnreadable", {.Judgeable = false, .SelectedCount = 3}, {"Copy full path"}},
    {"UnselectedRowOutsideThreeSelected",
     {.Judgeable = true},
     {"Approve | W", "Reject | S", "---", "Copy full path"}},
    {"OneOfFourSelected",
     {.Judgeable = true, .SelectedCount = 4},
     {"Stack the 4 selected frames… (off)", "---", "Approve the 4 selected | W", "Reject the 4 selected | S",
      "Back to automatic verdict (4) | Q", "---", "Copy full path"}},
    {"ViewerWithoutFilterOrTarget",
     {.Judgeable = true, .ViewerMode = true},
     {"Stack all frames of this filter in this folder… (off)", "---", "Copy full path"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameMenuBuilt, ::testing::ValuesIn(BuiltCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FrameMenu, TheEntriesGiveTheirVerdictAndCopyThePath) {
    std::vector<std::string> done;
    MenuBuilder builder;
    FrameMenu::For({.Judgeable = true, .Manual = true})
        .AddTo(builder, {.SetVerdict = [&done](const QString& verdict) { done.push_back("verdict " + verdict.toStdString()); },
                         .CopyPath = [&done] { done.push_back("copy"); }});
    // Going through the model finds an entry by its shown text and triggers it as a click would,
    // so text and action are checked as a pair.
    MenuModel menu(builder.TakeItems());
    for (const char* text : {"Approve", "Reject", "Back to automatic verdict", "Copy full path"}) {
        EXPECT_TRUE(menu.Trigger(menu.IndexOf(QString::fromUtf8(text)))) << text;
    }
    // Approve, reject and the way back to automatic all go through SetVerdict and differ only in
    // the verdict passed; copying has a callback of its own.
    EXPECT_EQ(done, (std::vector<std::string>{"verdict good", "verdict bad", "verdict ", "copy"}));
}

} // namespace
} // namespace halvorn::app
