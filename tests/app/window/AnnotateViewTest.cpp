/*
 * Drives the annotate view through the real window and compares what the items show with the state
 * of the model behind them. Input goes in by key presses, clicks, or direct calls to the actions
 * object that the controller hands out. Loading and drawing finish later, so a test that starts
 * work waits for the model to settle before it reads results. The stacks are written into the
 * fixture's own folder, and their known sizes serve as the yardstick for the picture.
 */
#include "WindowFixture.h"

#include "support/PlacedStack.h"
#include "viewmodels/annotate/AnnotateViewModel.h"
#include "viewmodels/annotate/InsetChoice.h"
#include "window/AnnotateActions.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QUrl>

namespace halvorn::app::testing {
namespace {

// The item must not be null. Qt reports the effective state here, so an item under a disabled
// parent counts as disabled too.
bool Enabled(const QQuickItem* item) {
    return item->isEnabled();
}

class AnnotateViewTest : public WindowFixture {
protected:
    AnnotateViewModel& Model() const { return *ViewModel().Annotate(); }
    // Waits for both conditions at once, because a model that is idle may still be drawing. The
    // result is false if that state is not reached in time, so callers assert it.
    bool Idle() const { return WaitFor([this] { return Model().Idle() && !Model().Drawing(); }); }
};

// Ctrl+7 shows the landing; a chosen stack shows at once and is placed by its WCS cards; the close-ups list its
// objects; closing returns to the landing.
TEST_F(AnnotateViewTest, ShowsAChosenStackWithItsCloseUpsAndClosesIt) {
    Key(Qt::Key_7, Qt::ControlModifier);
    ASSERT_TRUE(ViewModel().Frames()->IsAnnotateView());
    EXPECT_TRUE(Item(QStringLiteral("AnnotateView"))->isVisible());
    EXPECT_TRUE(Item(QStringLiteral("AnnotateLanding"))->isVisible());
    EXPECT_TRUE(Item(QStringLiteral("AnnotateChooseButton"))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("AnnotatePictureArea"))->isVisible());
    EXPECT_FALSE(Enabled(Item(QStringLiteral("AnnotateSaveButton"))));
    EXPECT_FALSE(Enabled(Item(QStringLiteral("AnnotateCopyButton"))));
    EXPECT_FALSE(Item(QStringLiteral("AnnotateCloseButton"))->isVisible());
    // Without a picture there is nothing to take close-ups from, so the option cannot be switched
    // on yet.
    EXPECT_FALSE(Enabled(Item(QStringLiteral("InsetsOnCheck"))));

    const std::filesystem::path stack = m_folders.Root() / "M87.fits";
    halvorn::testing::WritePlacedStack(stack, 900, 600);
    Controller().Annotate()->Choose(QUrl::fromLocalFile(QString::fromStdString(stack.string())));
    // Choosing only starts the work; the checks below would read a half-finished state without
    // this wait.
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Model().Solved()) << Model().Note().toStdString();
    EXPECT_FALSE(Item(QStringLiteral("AnnotateLanding"))->isVisible());
    EXPECT_TRUE(Item(QStringLiteral("AnnotatePictureArea"))->isVisible());
    EXPECT_EQ(QQmlProperty::read(Item(QStringLiteral("AnnotateFileName")), "text").toString(), "M87.fits");
    EXPECT_EQ(QQmlProperty::read(Item(QStringLiteral("AnnotateCardNote")), "text").toString(), Model().Note());
    EXPECT_TRUE(Enabled(Item(QStringLiteral("AnnotateSaveButton"))));
    EXPECT_TRUE(Enabled(Item(QStringLiteral("AnnotateCloseButton"))));
    EXPECT_FALSE(Item(QStringLiteral("AnnotateBusyBadge"))->isVisible());

    Click(Item(QStringLiteral("InsetsOnCheck")));
    ASSERT_TRUE(Model().InsetsOn());
    ASSERT_TRUE(Idle());
    // The rows are items built from the model's list and can appear after the model has settled,
    // so they are awaited separately; taking the front of an empty list would be invalid.
    ASSERT_TRUE(WaitFor([this] { return !Items(QStringLiteral("InsetObjectRow")).isEmpty(); }));
    const QList<QQuickItem*> rows = Items(QStringLiteral("InsetObjectRow"));
    EXPECT_EQ(QQmlProperty::read(rows.front(), "checked").toBool(), Model().InsetChoices().front()->Chosen());
    EXPECT_TRUE(QQmlProperty::read(rows.front(), "text").toString().startsWith(Model().InsetChoices().front()->Name()));
    // The stack is 900 pixels wide, so a wider picture shows that the close-ups were added beside
    // it.
    EXPECT_GT(Model().Picture().width(), 900);
    const QList<QQuickItem*> presets = Items(QStringLiteral("InsetPresetButton"));
    // Stops the test before the index 2 below could run past the end.
    ASSERT_EQ(presets.size(), 3);
    Click(presets[2]);
    EXPECT_EQ(Model().InsetLinksIndex(), static_cast<int>(InsetLinks::Lines));
    // The third preset links by lines and leaves this box disabled.
    EXPECT_FALSE(Enabled(Item(QStringLiteral("InsetLinesIndexBox"))));
    ASSERT_TRUE(Idle());

    // Another view and back keep the picture and the options.
    Key(Qt::Key_3, Qt::ControlModifier);
    Key(Qt::Key_7, Qt::ControlModifier);
    EXPECT_TRUE(Model().HasPicture());
    EXPECT_TRUE(Model().InsetsOn());

    Click(Item(QStringLiteral("AnnotateCloseButton")));
    EXPECT_FALSE(Model().HasPicture());
    EXPECT_TRUE(Item(QStringLiteral("AnnotateLanding"))->isVisible());
    EXPECT_TRUE(TakeWarnings().isEmpty());
}

// A drop loads the first local file; one without files is taken and changes nothing; while the model is busy the
// drop is left to the main window.
TEST_F(AnnotateViewTest, ADropLoadsTheFirstLocalFileUnlessTheViewIsBusy) {
    Key(Qt::Key_7, Qt::ControlModifier);
    const std::filesystem::path first = m_folders.Root() / "first.fits";
    const std::filesystem::path second = m_folders.Root() / "second.fits";
    // Both files are valid stacks, so loading the wrong one would succeed and show up in the file
    // name at the end.
    halvorn::testing::WritePlacedStack(first, 300, 200);
    halvorn::testing::WritePlacedStack(second, 300, 200);
    AnnotateActions& actions = *Controller().Annotate();
    EXPECT_TRUE(actions.Drop({}));
    EXPECT_TRUE(Model().Idle());
    EXPECT_FALSE(Model().HasPicture());

    // A web address placed first shows that the drop skips it and takes the next entry, not simply
    // the front of the list.
    const QUrl web(QStringLiteral("https://example.org/picture.jpg"));
    ASSERT_TRUE(actions.Drop({web, QUrl::fromLocalFile(QString::fromStdString(first.string())),
                              QUrl::fromLocalFile(QString::fromStdString(second.string()))}));
    // Checked before any wait: the drop must mark the model busy before it returns, or a second
    // drop could slip in.
    EXPECT_TRUE(Model().Busy());
    EXPECT_FALSE(actions.Drop({QUrl::fromLocalFile(QString::fromStdString(second.string()))}))
        << "a busy view leaves the drop to the main window";
    ASSERT_TRUE(Idle());
    // The name proves two things: the second file of the accepted drop was ignored, and the
    // refused drop did not replace the load.
    EXPECT_EQ(Model().FileName(), "first.fits");
}

} // namespace
} // namespace halvorn::app::testing
