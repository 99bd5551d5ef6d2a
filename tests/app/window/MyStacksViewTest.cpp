#include "WindowFixture.h"

#include "pictures/FitsWriter.h"
#include "stores/StackStore.h"
#include "viewmodels/library/LibraryPanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"

#include <QQmlProperty>
#include <QQuickItem>

#include <chrono>
#include <filesystem>
#include <vector>

namespace halvorn::app::testing {
namespace {

QString Text(const QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("text")).toString();
}

class MyStacksViewTest : public WindowFixture {};

// The menu opens My Stacks over the window; its cards, filters, search and note are the library's, and a click
// shows the stack.
TEST_F(MyStacksViewTest, TheMenuOpensMyStacksWhoseCardShowsItsStack) {
    StackStore* store = ViewModel().Entries()->Stacks();
    ASSERT_NE(store, nullptr);
    const std::filesystem::path stack = m_folders.Root() / "M94_stack.fits";
    const FitsWriter::Cards cards{{"OBJECT", "M 94"}, {"FILTER", "L"}};
    std::vector<FloatBuffer> planes{FloatBuffer(64)};
    for (std::size_t i = 0; i < planes[0].size(); ++i) {
        planes[0][i] = 100.0f + static_cast<float>(i % 7);
    }
    FitsWriter::WritePlanes(stack, planes, 8, 8, &cards);
    store->Put({.Key = "M 94 stack",
                .Path = stack.string(),
                .Kept = true,
                .Frames = 12,
                .Caption = "Stack of 12 frames",
                .Created = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())});

    Click(Item(QStringLiteral("AppMenuButton")));
    Click(Item(QStringLiteral("MyStacksMenuItem")));
    LibraryPanel& library = *ViewModel().Library();
    ASSERT_TRUE(WaitFor([&] { return !library.IsBusy() && Items(QStringLiteral("LibraryStackCard")).size() == 1; }));
    EXPECT_TRUE(Item(QStringLiteral("MyStacksView"))->isVisible());
    EXPECT_EQ(Text(Item(QStringLiteral("LibraryStackCard"))), QStringLiteral("M 94"));
    EXPECT_EQ(Text(Item(QStringLiteral("LibraryStacksNoteText"))), library.LibraryStacksNote());
    EXPECT_TRUE(library.LibraryStacksNote().startsWith(QStringLiteral("1 saved · 0 temporary")));

    Click(Item(QStringLiteral("LibraryFilterTemporary")));
    EXPECT_EQ(library.LibraryStackFilter(), 1);
    ASSERT_TRUE(WaitFor([&] { return Items(QStringLiteral("LibraryStackCard")).isEmpty(); }));
    Click(Item(QStringLiteral("LibraryFilterAll")));
    ASSERT_TRUE(WaitFor([&] { return Items(QStringLiteral("LibraryStackCard")).size() == 1; }));
    EXPECT_TRUE(Item(QStringLiteral("LibrarySearchBox"))->isVisible());
    EXPECT_TRUE(Item(QStringLiteral("LibraryFilterSaved"))->isVisible());

    Click(Item(QStringLiteral("LibraryStackCard")));
    ASSERT_TRUE(WaitFor([&] { return ViewModel().ShownStack()->StackShown(); }));
    EXPECT_FALSE(library.IsOpen()) << "the view gives way to the stack it shows";
    // Nothing of it is scanned: it stands alone, named after itself.
    EXPECT_TRUE(ViewModel().ShownStack()->ShowingStandaloneStack());
    // With a star database at hand the unsolved stack is tried against it first; eight pixels show no stars.
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().StatusBar()->Status().startsWith(QStringLiteral("Solving")); }));
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("M 94 · L — stack shown."));
}

} // namespace
} // namespace halvorn::app::testing
