/*
 * Opens the combining window through the main window, feeds it generated FITS stacks and checks
 * what it shows, how it closes and what reaches the editor. The fixture writes the stacks to its
 * own folder, adds them to the window's model and presses items found in the window's tree.
 * Opening, describing files, combining and closing can end later in the event loop, so the tests
 * wait for a state before they check what follows from it. The helpers that search the window
 * dereference it unchecked and need it open.
 */
#include "WindowFixture.h"
#include "ClickPoint.h"

#include "pictures/FitsWriter.h"
#include "support/ColourField.h"
#include "viewmodels/combine/CombineFileRow.h"
#include "viewmodels/combine/CombineStacksViewModel.h"

#include <QQmlProperty>
#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

using halvorn::testing::ColourField;

// The "Color picture from stacks" window opened from the main window, over its own model.
class CombineWindowTest : public WindowFixture {
protected:
    CombineWindowTest() { OpenWindow(); }

    // The reference is good only for this opening; a test that opens the window again must take
    // the new one. The checks are EXPECT because gtest's ASSERT macros return without a value,
    // which a function with a result can't do.
    QQuickWindow& OpenFromCreateMenu() {
        Click(Item(QStringLiteral("CreateButton")));
        Click(Item(QStringLiteral("CreateColourItem")));
        EXPECT_TRUE(WaitFor([&] { return Combine().IsOpen(); }));
        QQuickWindow* window = Combine().Window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }
    QQuickItem* Named(const QString& name) const { return FindIn(Combine().Window()->contentItem(), name); }
    // Whether any item of that name in the window is visible (both "Add stacks…" buttons share their name).
    bool ShownIn(const QString& name) const { return AnyShown(Combine().Window()->contentItem(), name); }
    // Looks at the item first, then depth first through its children, and stops at the first hit.
    // In Qt Quick isVisible() also takes in the parents, so an item under a hidden parent counts
    // as hidden.
    static bool AnyShown(QQuickItem* item, const QString& name) {
        if (item->objectName() == name && item->isVisible()) {
            return true;
        }
        const QList<QQuickItem*> children = item->childItems();
        return std::any_of(children.begin(), children.end(), [&](QQuickItem* child) { return AnyShown(child, name); });
    }
    // Fails at once on a hidden or disabled item, where a click would do nothing and the test
    // would only time out later.
    void Press(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
        QTest::mouseClick(Combine().Window(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item));
    }
    // Size and stars come from m_field as it stands at the call, so a test that needs another size
    // must change the field first.
    std::string Stack(const std::string& name, const std::string& filter, double sky, unsigned seed) {
        const std::filesystem::path path = m_stacks / name;
        FitsWriter::Cards cards{{"FILTER", filter}, {"OBJECT", "M 94"}};
        const std::vector<float> plane = m_field.Plane(sky, 1, 1.5, 1, seed);
        // One span makes a file of a single plane. It only refers to the samples, so `plane` has
        // to outlive the write.
        const std::span<const float> planes[] = {plane};
        FitsWriter::WritePlanes(path, planes, m_field.Width, m_field.Height, &cards);
        return path.string();
    }
    // The files go in as blue, red, green, so a list that starts with red has been sorted, not
    // just kept in order. The model must have no rows yet, as the wait ends only at exactly three.
    // A failed ASSERT leaves this helper, not the calling test.
    void AddStacks(CombineStacksViewModel& model) {
        model.AddFiles(std::vector<std::string>{Stack("m94_B.fits", "Blue", 100, 3), Stack("m94_R.fits", "Red", 200, 1),
                                                Stack("m94_G.fits", "Green", 150, 2)});
        ASSERT_TRUE(WaitFor([&] { return !model.Describing() && model.Rows().size() == 3; }));
    }

    halvorn::testing::TempDir m_stacks;
    ColourField m_field{.Width = 320, .Height = 240, .StarCount = 70};
};

TEST_F(CombineWindowTest, AnEmptyWindowShowsTheHintAndTheNoteAndEscClosesIt) {
    QQuickWindow& window = OpenFromCreateMenu();
    EXPECT_EQ(window.title(), QStringLiteral("Color picture from stacks"));
    EXPECT_EQ(window.transientParent(), &Window());
    EXPECT_EQ(window.size(), QSize(760, 560));
    EXPECT_TRUE(ShownIn(QStringLiteral("CombineDropHint")));
    EXPECT_TRUE(ShownIn(QStringLiteral("CombineAddButton")));
    EXPECT_FALSE(ShownIn(QStringLiteral("CombineStatus")));
    EXPECT_FALSE(ShownIn(QStringLiteral("CombineBusyBar")));
    EXPECT_FALSE(Named(QStringLiteral("CombineRunButton"))->isEnabled());
    EXPECT_EQ(Named(QStringLiteral("CombineCancelButton"))->property("text").toString(), QStringLiteral("Close"));
    EXPECT_EQ(Named(QStringLiteral("CombinePaletteNote"))->property("text").toString(),
              QStringLiteral("Add the stacks of one target: a file per filter."));

    // A second request brings the same window to the front and adds its paths.
    Controller().OpenCombine({QString::fromStdString(Stack("m94_Ha.fits", "Ha", 200, 1))});
    EXPECT_EQ(Combine().Window(), &window);
    ASSERT_TRUE(WaitFor([&] { return Combine().Model()->Rows().size() == 1; }));
    // A row in the model doesn't prove that the view has made its item yet, so the item has a wait
    // of its own.
    ASSERT_TRUE(WaitFor([&] { return ShownIn(QStringLiteral("CombineFileRow")); }));
    EXPECT_EQ(Named(QStringLiteral("CombineFileRow"))->property("text").toString(), QStringLiteral("m94_Ha.fits"));
    EXPECT_FALSE(ShownIn(QStringLiteral("CombineDropHint")));

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !Combine().IsOpen(); }));
}

TEST_F(CombineWindowTest, TheWindowIsBuiltBetweenFramesAndFilesAskedForMeanwhileJoinIt) {
    int shown = 0;
    // A count of 1 at the end shows that the second request joined the window being built and
    // didn't show it again.
    QObject::connect(&Combine(), &CombineOpener::CombineShown, [&] { ++shown; });
    Controller().OpenCombine({QString::fromStdString(Stack("m94_R.fits", "Red", 200, 1))});
    // The request returns before the window is built; a second one meanwhile adds its files to the same window.
    EXPECT_FALSE(Combine().IsOpen());
    Controller().OpenCombine({QString::fromStdString(Stack("m94_G.fits", "Green", 150, 2))});
    ASSERT_TRUE(WaitFor([&] { return Combine().IsOpen(); }));
    ASSERT_TRUE(WaitFor([&] { return !Combine().Model()->Describing() && Combine().Model()->Rows().size() == 2; }));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Combine().Window()->isVisible());
    Combine().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Combine().IsOpen(); }));
}

TEST_F(CombineWindowTest, CombineAndEditOpensTheEditorOnThePictureAndClosesTheWindow) {
    OpenFromCreateMenu();
    CombineStacksViewModel& model = *Combine().Model();
    AddStacks(model);
    EXPECT_EQ(QQmlProperty::read(Named(QStringLiteral("CombinePaletteBox")), "currentText").toString(),
              QStringLiteral("RGB"));
    QQuickItem* role = Named(QStringLiteral("CombineRoleBox"));
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(QQmlProperty::read(role, "currentText").toString(), QStringLiteral("Red")) << "red comes first";
    EXPECT_TRUE(Named(QStringLiteral("CombineRunButton"))->isEnabled());

    Press(Named(QStringLiteral("CombineRunButton")));
    // The press is handled before mouseClick returns, so the run has begun; a quick one may
    // already have closed the window, which the second half allows.
    EXPECT_TRUE(model.Busy() || !Combine().IsOpen());
    ASSERT_TRUE(WaitFor([&] { return !Combine().IsOpen(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() != nullptr && Editor().Window()->isVisible(); },
                        std::chrono::seconds(60)));
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("Editing M 94 · RGB."));
    ASSERT_NE(Editor().Controller(), nullptr);
    EXPECT_EQ(Editor().Controller()->Model()->Saving()->StackFiles().size(), 3);

    // With the editor open a second combination brings it to the front and says so as an error.
    OpenFromCreateMenu();
    // Taken anew, as `model` belongs to the first opening.
    CombineStacksViewModel& again = *Combine().Model();
    AddStacks(again);
    again.Combine();
    ASSERT_TRUE(WaitFor([&] { return !Combine().IsOpen(); }, std::chrono::seconds(120)));
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QString::fromUtf8(CombineOpener::EditorOpenText));
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
}

TEST_F(CombineWindowTest, WhileBusyEscDoesNothingAndStopCancelsKeepingTheRows) {
    // Larger stacks, so the combination is still reading when it is stopped.
    m_field = ColourField{.Width = 1600, .Height = 1200, .StarCount = 150};
    QQuickWindow& window = OpenFromCreateMenu();
    CombineStacksViewModel& model = *Combine().Model();
    // Writes the files, so the larger field must be set before it: 1600 × 1200 is 1,920,000 pixels
    // a stack, 25 times the 76,800 of the default.
    AddStacks(model);
    model.Combine();
    // Busy is set before Combine() returns. A wait here would give the run time to end before the
    // checks of the busy state.
    ASSERT_TRUE(model.Busy());
    EXPECT_EQ(Named(QStringLiteral("CombineCancelButton"))->property("text").toString(), QStringLiteral("Stop"));
    EXPECT_TRUE(ShownIn(QStringLiteral("CombineBusyBar")));
    EXPECT_FALSE(Named(QStringLiteral("CombineRoleBox"))->isEnabled());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(Combine().IsOpen()) << "Esc does nothing while busy";
    Press(Named(QStringLiteral("CombineCancelButton")));
    // Cancelling need not end the run at once, so the status and rows are read only when Busy has
    // cleared.
    ASSERT_TRUE(WaitFor([&] { return !model.Busy(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(Combine().IsOpen());
    EXPECT_EQ(model.Status(), QStringLiteral("Cancelled."));
    EXPECT_EQ(model.Rows().size(), 3u);
    EXPECT_EQ(Editor().Window(), nullptr);

    // Closing the window during a combination cancels it.
    model.Combine();
    // The rows kept from the cancelled run let this one start without adding files. After the
    // close only the openers are asked, not `model`.
    window.close();
    EXPECT_TRUE(WaitFor([&] { return !Combine().IsOpen(); }));
    EXPECT_EQ(Editor().Window(), nullptr);
}

} // namespace
} // namespace halvorn::app::testing
