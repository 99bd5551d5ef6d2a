/*
 * Checks how a menu is put together and how it reacts when an entry is chosen. The builder
 * collects pieces in call order, tidies the separators when the items are taken and is then empty
 * again. The model made from it runs an entry's action, but announces that it is closed first. The
 * tests record these events in a list, because their order matters as much as their number.
 */
#include "viewmodels/menu/MenuBuilder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// A menu written as a string: "-" a separator, any other letter an entry of that text.
std::vector<MenuItem> Pieces(const std::string& shape) {
    std::vector<MenuItem> items;
    for (const char piece : shape) {
        items.push_back(piece == '-' ? MenuItem{.What = MenuItem::Kind::Separator}
                                     : MenuItem{.Text = QString(QChar::fromLatin1(piece))});
    }
    return items;
}

// The reverse of Pieces, so a tidied menu can be compared as a short string.
std::string Shape(const std::vector<MenuItem>& items) {
    std::string shape;
    for (const MenuItem& item : items) {
        shape += item.What == MenuItem::Kind::Separator ? "-" : item.Text.toStdString();
    }
    return shape;
}

struct TidyCase {
    const char* Name;
    const char* Before;
    const char* After;
};

class TidySeparatorsTable : public ::testing::TestWithParam<TidyCase> {};

TEST_P(TidySeparatorsTable, LeavesNoSeparatorFirstLastOrDoubled) {
    std::vector<MenuItem> items = Pieces(GetParam().Before);
    // Works on the list in place.
    MenuBuilder::TidySeparators(items);
    EXPECT_EQ(Shape(items), GetParam().After);
}

// A run of separators shrinks to one between entries and vanishes at either end: "-A--B-" becomes
// "A-B", and three separators alone leave nothing.
const std::vector<TidyCase> TidyCases{
    {"Empty", "", ""},
    {"OnlySeparators", "---", ""},
    {"Leading", "-A", "A"},
    {"Trailing", "A-", "A"},
    {"Doubled", "A--B", "A-B"},
    {"AllAtOnce", "-A--B-", "A-B"},
    {"LeadingPairThenTrailing", "--A-", "A"},
    {"KeptBetweenEntries", "A-B-C", "A-B-C"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TidySeparatorsTable, ::testing::ValuesIn(TidyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MenuBuilder, BuildsThePiecesInOrderAndTidiesThemWhenTaken) {
    MenuBuilder builder;
    // Nine pieces go in and six come out: the leading and the trailing separator and one of the
    // doubled pair are removed. Callers can thus add separators around optional groups without
    // checking whether the group is there.
    builder.Separator()
        .Heading("Target")
        .Entry("Open", [] {}, {.Hint = "3 frames", .ToolTip = "Opens it"})
        .Separator()
        .Separator()
        .Row("Stack", [] {}, {{.Text = "Ha"}, {.Text = "OIII", .ToolTip = "the other line"}})
        .Note("Masters come from the library.")
        .Entry("Refused", {}, {.ToolTip = "Not yet", .Enabled = false})
        .Separator();
    const std::vector<MenuItem> items = builder.TakeItems();
    ASSERT_EQ(items.size(), 6U);
    EXPECT_EQ(items[0].What, MenuItem::Kind::Heading);
    EXPECT_EQ(items[1].Hint, QStringLiteral("3 frames"));
    EXPECT_EQ(items[1].ToolTip, QStringLiteral("Opens it"));
    EXPECT_EQ(items[2].What, MenuItem::Kind::Separator);
    // Stops the test if the row lost a side button, before the second one is read.
    ASSERT_EQ(items[3].Sides.size(), 2U);
    EXPECT_EQ(items[3].Sides[1].ToolTip, QStringLiteral("the other line"));
    EXPECT_EQ(items[4].What, MenuItem::Kind::Note);
    EXPECT_FALSE(items[5].Enabled);
    EXPECT_TRUE(builder.TakeItems().empty()) << "the builder starts again empty";
}

TEST(MenuModel, ATriggeredEntryClosesTheMenuBeforeItActs) {
    std::vector<std::string> events;
    MenuBuilder builder;
    builder.Entry("Act", [&events] { events.push_back("acted"); })
        .Row("Main", [&events] { events.push_back("main"); },
             {{.Text = "Side", .Action = [&events] { events.push_back("side"); }}})
        .Separator()
        .Entry("Refused", [&events] { events.push_back("refused"); }, {.Enabled = false})
        .Heading("Heading");
    // Taken without a parent, so no other object deletes the model and the test does it at the
    // end.
    MenuModel* menu = builder.Take(nullptr);
    QObject::connect(menu, &MenuModel::closed, [&events] { events.push_back("closed"); });

    // By index the menu holds Act, the row, a separator, the disabled entry and the heading. The
    // second argument picks a side button, so (1, 0) runs "side" and not "main".
    EXPECT_TRUE(menu->Trigger(0));
    EXPECT_TRUE(menu->Trigger(1, 0));
    EXPECT_FALSE(menu->Trigger(1, 1)) << "no such side button";
    EXPECT_FALSE(menu->Trigger(2)) << "a separator";
    EXPECT_FALSE(menu->Trigger(3)) << "a disabled entry";
    EXPECT_FALSE(menu->Trigger(4)) << "a heading";
    EXPECT_FALSE(menu->Trigger(9));
    // The five refused triggers leave no trace: they neither act nor close the menu.
    EXPECT_EQ(events, (std::vector<std::string>{"closed", "acted", "closed", "side"}));
    EXPECT_EQ(menu->IndexOf("Main"), 1);
    // A disabled entry is not found by its text, although it stands at index 3.
    EXPECT_EQ(menu->IndexOf("Refused"), -1);
    delete menu;
}

TEST(MenuModel, AnActionMayDropItsOwnMenu) {
    MenuModel* menu = nullptr;
    bool acted = false;
    MenuBuilder builder;
    // Captures the pointer by reference because the model does not exist yet; it is assigned when
    // the builder is taken, before the trigger.
    builder.Entry("Replace", [&] {
        delete menu;
        menu = nullptr;
        acted = true;
    });
    menu = builder.Take(nullptr);
    // The action runs from its own copy: dropping the menu under it must not end it early.
    menu->Trigger(0);
    EXPECT_TRUE(acted);
    EXPECT_EQ(menu, nullptr);
}

} // namespace
} // namespace halvorn::app
