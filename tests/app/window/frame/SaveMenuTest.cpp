/*
 * Drives the viewer tool bar's two pop-ups, first with a frame on screen and then with a stored
 * stack, and checks that their rows and headings follow what is shown. SetUp scans, selects the
 * first row and waits for its picture; ShowStack later puts a stack over that same frame. The
 * pop-ups open a moment after a press, so the tests wait on Shown before they read a row's text.
 */
#include "../WindowFixture.h"

#include "pictures/FitsWriter.h"
#include "stores/StackStore.h"
#include "support/TempDir.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/saving/SavePanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace halvorn::app {
namespace {

using testing::WindowFixture;
using namespace std::chrono;

// The viewer tool bar's Save menu and "Open with", in the real window over a scanned frame.
class SaveMenuTest : public WindowFixture {
protected:
    void SetUp() override {
        ScanFrames();
        m_row = ViewModel().Frames()->ShownRows().Items().front();
        ViewModel().Frames()->SetSelectedRow(m_row);
        ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
        QCoreApplication::processEvents();
    }

    // Needs the row SetUp selected, because the stack is stored under the key of that row's
    // session. The file is written and entered in the store before set "0" is selected, so the
    // selection finds an entry to load. A flat 64 × 64 plane is enough, as nothing here reads its
    // pixels.
    void ShowStack() {
        const std::filesystem::path path = m_dir.Path() / "stack.fits";
        std::vector<FloatBuffer> planes{FloatBuffer(64 * 64, 1000.0f)};
        FitsWriter::WritePlanes(path, planes, 64, 64);
        ViewModel().Entries()->Stacks()->Put({.Key = StackEntries::StackKey(*m_row->Session(), 0),
                                              .Path = path.string(),
                                              .Frames = 4,
                                              .Created = floor<seconds>(system_clock::now())});
        ViewModel().Stored()->SelectStackSet(QStringLiteral("0"));
        ASSERT_TRUE(WaitFor([this] { return ViewModel().ShownStack()->StackShown(); }));
        QCoreApplication::processEvents();
    }

    // False for no item as well as for a hidden one, so it can be asked about a row of a menu that
    // is not open. Two items of the same name also give false.
    bool Shown(const char* name) const {
        const QList<QQuickItem*> items = Items(name);
        return items.size() == 1 && items.front()->isVisible();
    }

    // Pressed as a click there would: the narrow test window lays the inspector over the tool bar's end.
    static void Press(QQuickItem* button) {
        ASSERT_NE(button, nullptr);
        // invokeMethod emits the signal by name and returns false if the button has none called
        // "clicked". A failed ASSERT ends this helper but not the test that called it.
        ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
    }

    // Not owned: the row belongs to the view model's frame list.
    FrameRow* m_row = nullptr;
    halvorn::testing::TempDir m_dir;
};

TEST_F(SaveMenuTest, TheMenuOffersThePictureAlwaysAndTheStackWhileOneIsShown) {
    QQuickItem* button = Item("SaveMenuButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    Press(button);
    ASSERT_TRUE(WaitFor([this] { return Shown("SavePictureMenuItem"); }));
    EXPECT_EQ(Item("SavePictureMenuItem")->property("text").toString(), QStringLiteral("Save picture…"));
    EXPECT_TRUE(Shown("CopyPictureMenuItem"));
    EXPECT_FALSE(Shown("SaveStackMenuItem")) << "no stack on screen";

    Press(Item("CopyPictureMenuItem"));
    // Compares the start of the message alone; what follows the bracket is left open.
    EXPECT_TRUE(WaitFor([this] { return ViewModel().StatusBar()->Status().startsWith("Picture copied ("); }))
        << ViewModel().StatusBar()->Status().toStdString();
    // The menu has to be gone before the next press of the same button, which is meant to open it
    // again.
    EXPECT_TRUE(WaitFor([this] { return !Shown("SavePictureMenuItem"); })) << "a row closes the menu";

    ShowStack();
    Press(button);
    ASSERT_TRUE(WaitFor([this] { return Shown("SaveStackMenuItem"); }));
    EXPECT_EQ(Item("SaveStackMenuItem")->property("text").toString(), QStringLiteral("Save stack…"));
}

TEST_F(SaveMenuTest, OpenWithNamesWhatItHandsOnAndWhatWasFound) {
    QQuickItem* button = Item("OpenWithButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    Press(button);
    ASSERT_TRUE(WaitFor([this] { return Shown("OpenWithHeading"); }));
    EXPECT_EQ(Item("OpenWithHeading")->property("text").toString(), QStringLiteral("OPEN THE FRAME IN"));
    const QStringList apps = ViewModel().ShownStack()->OpenWithApps();
    // One row for each program found, so the expected count depends on the computer; with none,
    // there are no rows and the note stands in their place.
    EXPECT_EQ(Items("OpenWithItem").size(), apps.size());
    EXPECT_EQ(Shown("OpenWithNote"), apps.isEmpty());
    if (apps.isEmpty()) {
        EXPECT_EQ(Item("OpenWithNote")->property("text").toString(),
                  QStringLiteral("Neither PixInsight nor Siril was found on this computer."));
    }
    Press(button); // a second press closes it

    ShowStack();
    Press(button);
    ASSERT_TRUE(WaitFor([this] { return Shown("OpenWithHeading"); }));
    EXPECT_EQ(Item("OpenWithHeading")->property("text").toString(), QStringLiteral("OPEN THE STACK IN"));
}

} // namespace
} // namespace halvorn::app
