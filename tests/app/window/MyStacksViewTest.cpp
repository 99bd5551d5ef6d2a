#include "WindowFixture.h"
#include "SmallStoredStack.h"

#include "pictures/FitsWriter.h"
#include "stores/StackStore.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/library/LibraryPanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "window/EditorWindowController.h"

#include "ClickPoint.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QTest>
#include <QQuickItem>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace halvorn::app::testing {
namespace {

QString Text(const QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("text")).toString();
}

class MyStacksViewTest : public WindowFixture {
protected:
    // A stored stack of the target and filter in the test's folders, kept, made now.
    std::filesystem::path Put(const std::string& name, const std::string& target, const std::string& filter) {
        StackStore* store = ViewModel().Entries()->Stacks();
        EXPECT_NE(store, nullptr);
        const std::filesystem::path stack = m_folders.Root() / name;
        const FitsWriter::Cards cards{{"OBJECT", target}, {"FILTER", filter}};
        std::vector<FloatBuffer> planes{FloatBuffer(64)};
        for (std::size_t i = 0; i < planes[0].size(); ++i) {
            planes[0][i] = 100.0f + static_cast<float>(i % 7);
        }
        FitsWriter::WritePlanes(stack, planes, 8, 8, &cards);
        store->Put({.Key = name,
                    .Path = stack.string(),
                    .Kept = true,
                    .Frames = 12,
                    .Caption = "Stack of 12 frames",
                    .Created = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())});
        return stack;
    }
    void OpenMyStacks() {
        Click(Item(QStringLiteral("AppMenuButton")));
        Click(Item(QStringLiteral("MyStacksMenuItem")));
    }
    QQuickItem* Popup() const { return Item(QStringLiteral("MenuPopup")); }
};

// The menu opens My Stacks over the window; its cards, filters, search and note are the library's, and a click
// shows the stack.
TEST_F(MyStacksViewTest, TheMenuOpensMyStacksWhoseCardShowsItsStack) {
    StackStore* store = ViewModel().Entries()->Stacks();
    ASSERT_NE(store, nullptr);
    const auto stack = PutSmallM94Stack(*store, m_folders.Root(), "L");

    Click(Item(QStringLiteral("AppMenuButton")));
    Click(Item(QStringLiteral("MyStacksMenuItem")));
    LibraryPanel& library = *ViewModel().Library();
    ASSERT_TRUE(WaitFor([&] { return !library.IsBusy() && Items(QStringLiteral("LibraryStackCard")).size() == 1; }));
    EXPECT_TRUE(Item(QStringLiteral("MyStacksView"))->isVisible());
    EXPECT_EQ(Text(Item(QStringLiteral("LibraryStackCard"))), QStringLiteral("M94")) << "as the targets list names it";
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
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("M94 · L — stack shown."));
}

// A card shows its filter's swatch and its name in the filter's colour; a right click opens its menu, whose
// "Open in the editor" opens the stack's file there.
TEST_F(MyStacksViewTest, ARightClickOnACardOpensItsMenuAndItsStackOpensInTheEditor) {
    Put("NGC7023_Ha_stack.fits", "NGC 7023 Panel 1", "Ha");
    OpenMyStacks();
    LibraryPanel& library = *ViewModel().Library();
    ASSERT_TRUE(WaitFor([&] { return !library.IsBusy() && Items(QStringLiteral("LibraryStackCard")).size() == 1; }));
    QQuickItem* card = Item(QStringLiteral("LibraryStackCard"));
    EXPECT_EQ(QQmlProperty::read(Item(QStringLiteral("LibrarySearchBox")), "placeholderText").toString(),
              QStringLiteral("Search target, filter, night…"));
    EXPECT_TRUE(Item(QStringLiteral("LibraryStackSwatch"))->isVisible()) << "Ha has a colour";
    const QString name = Text(Item(QStringLiteral("LibraryStackName")));
    EXPECT_TRUE(name.startsWith(QStringLiteral("<b>NGC 7023 Panel 1</b> <font color=\"#"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("\">Ha</font>"))) << name.toStdString();
    // The whole name shows: the badge no longer shares its line.
    QQuickItem* nameItem = Item(QStringLiteral("LibraryStackName"));
    EXPECT_FALSE(QQmlProperty::read(nameItem, "truncated").toBool());
    const auto tip = [](QQuickItem* item) {
        return QQmlProperty(item, QStringLiteral("ToolTip.text"), qmlContext(item)).read().toString();
    };
    EXPECT_EQ(tip(Item(QStringLiteral("LibraryFilterTemporary"))),
              QStringLiteral("Stacks in the app's temporary folder: the newest are kept between runs, older ones are "
                             "tidied away"));
    EXPECT_EQ(tip(Item(QStringLiteral("LibraryFilterSaved"))),
              QStringLiteral("Stacks kept in a Stacks folder next to their frames"));
    // The card stands clear of the view's left edge.
    EXPECT_GE(card->mapToItem(Item(QStringLiteral("MyStacksView")), QPointF(0, 0)).x(), 12);

    QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, halvorn::testing::ClickPoint(*card));
    ASSERT_TRUE(WaitFor([&] { return QQmlProperty::read(Popup(), "opened").toBool(); }));
    QStringList entries;
    for (QQuickItem* entry : Items(QStringLiteral("MenuEntry"))) {
        if (entry->isVisible()) entries << Text(entry);
    }
    EXPECT_EQ(entries, (QStringList{"Show", "Open in the editor", "Show folder"}));
    EXPECT_TRUE(library.IsOpen()) << "a right click shows nothing";
    QQuickItem* open = nullptr;
    for (QQuickItem* entry : Items(QStringLiteral("MenuEntry"))) {
        if (entry->isVisible() && Text(entry) == QStringLiteral("Open in the editor")) open = entry;
    }
    ASSERT_NE(open, nullptr);
    Click(open);
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() != nullptr; }, std::chrono::seconds(60)));
    // The editor is closed once its opening has ended and its picture is drawn: a loaded machine stretches the
    // opening, and a window closed during it goes with its animations still running.
    EditorViewModel* model = Editor().Controller()->Model();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(WaitFor([&] { return model->Idle() && model->RenderSettled(); }, std::chrono::seconds(60)));
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return !Editor().IsOpen(); }));
}

// A card's picture area says what became of its preview: none for a file that gives none, the picture otherwise
// (while it is being made, "Making the preview…", as the library's cards say).
TEST_F(MyStacksViewTest, ACardWithoutAPreviewSaysSo) {
    Put("M94_L_stack.fits", "M 94", "L");
    const std::filesystem::path broken = Put("M94_R_stack.fits", "M 94", "R");
    std::ofstream(broken, std::ios::trunc) << "not a FITS file";
    OpenMyStacks();
    LibraryPanel& library = *ViewModel().Library();
    ASSERT_TRUE(WaitFor([&] { return !library.IsBusy() && Items(QStringLiteral("LibraryStackCard")).size() == 2; }));
    const QList<QQuickItem*> texts = Items(QStringLiteral("LibraryStackPreviewText"));
    ASSERT_EQ(texts.size(), 2);
    int none = 0;
    for (QQuickItem* text : texts) {
        if (text->isVisible()) {
            EXPECT_EQ(Text(text), QStringLiteral("No preview"));
            ++none;
        }
    }
    EXPECT_EQ(none, 1) << "the good stack shows its picture";
}

} // namespace
} // namespace halvorn::app::testing
