#include "WindowFixture.h"
#include "ClickPoint.h"

#include "mosaic/MosaicStitch.h"
#include "mosaic/PanelLoading.h"
#include "pictures/FitsReader.h"
#include "support/MosaicSky.h"
#include "viewmodels/mosaic/MosaicLibraryPanel.h"
#include "viewmodels/mosaic/MosaicViewModel.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app::testing {
namespace {

using halvorn::testing::MosaicSky;
using halvorn::testing::PanelWidth;
using halvorn::testing::SkyWidth;

// Every item under `root` of that object name, in tree order.
void CollectNamed(QQuickItem* root, const QString& name, std::vector<QQuickItem*>& found) {
    // A match does not end the descent, so an item of that name nested inside another one is
    // collected too. `root` is dereferenced at once and must not be null.
    if (root->objectName() == name)
        found.push_back(root);
    for (QQuickItem* child : root->childItems())
        CollectNamed(child, name, found);
}

// The mosaic stitcher opened from the main window's Create menu, over its own model.
class MosaicWindowTest : public WindowFixture {
protected:
    // GoogleTest builds a new fixture for each test, so a test body starts with its own main
    // window already open.
    MosaicWindowTest() { OpenWindow(); }

    // The window exists only some time after the menu click, so IsOpen is awaited before Window()
    // is read, and exposure is awaited before events are sent to it. The checks are EXPECT ones
    // because the ASSERT macros return without a value and cannot be used in a method that returns
    // a reference.
    QQuickWindow& OpenFromCreateMenu() {
        Click(Item(QStringLiteral("CreateButton")));
        Click(Item(QStringLiteral("CreateMosaicItem")));
        EXPECT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
        QQuickWindow* window = Mosaic().Window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }
    // Searches the stitcher's own content only; items of the main window are reached with Item().
    // The stitcher window must exist when this is called.
    QQuickItem* Named(const QString& name) const { return FindIn(Mosaic().Window()->contentItem(), name); }
    // A click on a hidden or disabled item would simply have no effect and the test would fail
    // later, at a less telling place, so both are checked first. ASSERT leaves only this method:
    // the failure is recorded, but the calling test runs on.
    void Press(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
        QTest::mouseClick(Mosaic().Window(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item));
    }

    // A scanned target not stacked yet, placed by the plate of the stack its resolver then hands over (and keeps
    // the caps it was asked with).
    MosaicSourceChoice Placed(const std::string& id, const std::string& title, const std::string& path, int good) {
        const FitsImage header = FitsReader::ReadHeaderOnly(path);
        // All good frames are counted under the role 'L', so the caps that a stitch later asks for
        // are keyed by 'L' as well.
        MosaicSourceChoice choice{.Id = id,
                                  .Group = "Scanned Targets",
                                  .Title = title,
                                  .Subtitle = std::to_string(good) + " good frames",
                                  .Badge = "Will stack",
                                  .TargetName = title,
                                  .GoodFramesByRole = {{'L', good}},
                                  .PreviewPlate = StoredStacks::SolutionOf(path),
                                  .PreviewWidth = header.Width,
                                  .PreviewHeight = header.Height};
        // The lambda is kept in the choice and runs after this method has returned, hence the
        // copies of `id` and `path`. It also holds `this`, so a choice must not be resolved once
        // the fixture is gone.
        choice.ResolvePath = [this, id, path](MosaicSourceChoice::Resolve ask,
                                              std::function<void(Outcome<std::string>)> done) {
            m_caps.emplace_back(id, ask.Caps);
            // The answer is given within the call itself: `done` has run before ResolvePath
            // returns, and it always hands over the file that is already there.
            done(Outcome<std::string>::Of(path));
        };
        return choice;
    }
    // Opens the stitcher from the Create menu offering two unstacked targets of 40 and 30 good frames.
    QQuickWindow& OpenWithTwoTargets() {
        const MosaicSky sky;
        // The second panel's offset of SkyWidth - PanelWidth puts its right edge on the right edge
        // of the sky, while the first one starts at 0.
        const std::vector<MosaicSourceChoice> choices{
            Placed("t:a", "M 94 A", sky.Panel(m_panels, "a.fits", 0, 0, 0, 1), 40),
            Placed("t:b", "M 94 B", sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0.02f, 2), 30)};
        // The source is set before the menu click, so the stitcher finds the targets when it
        // opens. The lambda holds its own copy of the list, because it can be called after this
        // local vector has ended.
        Mosaic().SetSourceChoices([choices] { return choices; });
        return OpenFromCreateMenu();
    }
    // The target picker's row of a title (its rows are made anew on every change).
    QQuickItem* TargetRow(const QString& title) const {
        // The rows share one object name and are told apart by their text. If no row has the title
        // the result is null, which Press turns into a test failure. Call this again after each
        // tick instead of keeping the pointer.
        std::vector<QQuickItem*> rows;
        CollectNamed(Mosaic().Window()->contentItem(), QStringLiteral("TargetRow"), rows);
        for (QQuickItem* row : rows) {
            if (row->property("text").toString() == title)
                return row;
        }
        return nullptr;
    }
    QString TextOf(const QString& name) const {
        QQuickItem* item = Named(name);
        return item != nullptr ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // Only null is checked here; unlike Press, this does not ask whether the item is visible and
    // enabled.
    void DoubleClick(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        QTest::mouseDClick(Mosaic().Window(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item));
    }

    // The files have to stay on disk through the test, because a panel is read after the call that
    // names its path has returned.
    halvorn::testing::TempDir m_panels;
    // One entry for each ResolvePath call, in the order of the calls: the target's id and the
    // frame caps by role. An empty list therefore proves that no target was asked for its stack.
    std::vector<std::pair<std::string, std::map<char, int>>> m_caps;
};

// Takes one window through a whole session: empty, two panels read, stitched, trimmed, one panel
// removed, cleared, closed. Each step builds on the state left by the one before, so they cannot
// be reordered freely.
TEST_F(MosaicWindowTest, CreateMenuOpensOneStitcherThatStitchesItsPanels) {
    QQuickWindow& window = OpenFromCreateMenu();
    EXPECT_EQ(window.title(), QStringLiteral("Veldrin · Mosaic Stitcher"));
    // The transient parent ties the stitcher to the main window, which lets the window system keep
    // it above that window.
    EXPECT_EQ(window.transientParent(), &Window());
    ASSERT_NE(Named(QStringLiteral("StitchButton")), nullptr);
    EXPECT_FALSE(Named(QStringLiteral("StitchButton"))->isEnabled());
    EXPECT_FALSE(Named(QStringLiteral("ApplyToWorkflowButton"))->isVisible());
    EXPECT_EQ(Named(QStringLiteral("LayoutSummaryText"))->property("text").toString(),
              QStringLiteral("No panels loaded yet."));
    // The empty preview says what to do once: the footprint canvas draws its hint, and no text lies over it.
    QQuickItem* canvas = Named(QStringLiteral("LayoutCanvas"));
    ASSERT_NE(canvas, nullptr);
    // Both rectangles are mapped to scene coordinates, since the canvas and the texts have
    // different parents and their local coordinates cannot be compared.
    const QRectF drawn = canvas->mapRectToScene(QRectF(0, 0, canvas->width(), canvas->height()));
    // A std::function is used because the lambda calls itself by name. A hidden item ends the
    // descent, as its children are not shown either. Text items are recognised by class name, and
    // empty ones are ignored because they draw nothing.
    const std::function<void(QQuickItem*)> noTextOver = [&](QQuickItem* item) {
        if (!item->isVisible()) {
            return;
        }
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_FALSE(drawn.intersects(box)) << item->property("text").toString().toStdString();
        }
        for (QQuickItem* child : item->childItems()) {
            noTextOver(child);
        }
    };
    // The walk starts at the canvas's parent, so it takes in the siblings that could be laid over
    // the canvas as well as the canvas's own children.
    noTextOver(canvas->parentItem());

    // A second request brings the same window to the front.
    Controller().OpenMosaic();
    EXPECT_EQ(Mosaic().Window(), &window);

    const MosaicSky sky;
    MosaicViewModel& model = *Mosaic().Model();
    model.AddFiles(std::vector<std::string>{sky.Panel(m_panels, "a.fits", 0, 0, 0, 1),
                                            sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0.02f, 2)});
    // AddFiles returns while the files are still being read. Both conditions are needed: the end
    // of the job alone would also hold if one of the files had not become a panel.
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.PanelCount() == 2; }));
    EXPECT_THAT(Named(QStringLiteral("MosaicStatusText"))->property("text").toString().toStdString(),
                ::testing::StartsWith("Ready to stitch: 2 panels"));
    ASSERT_NE(Named(QStringLiteral("PanelRow")), nullptr);
    // The row is titled with the file name without its extension, so "a.fits" reads "a".
    EXPECT_EQ(Named(QStringLiteral("PanelRow"))->property("text").toString(), QStringLiteral("a"));

    EXPECT_TRUE(Named(QStringLiteral("LayoutCanvas"))->isVisible());
    EXPECT_EQ(Named(QStringLiteral("LayoutCanvas"))->property("layout").toList().size(), 2);

    Press(Named(QStringLiteral("StitchButton")));
    // A stitch is given up to 120 seconds in place of the default wait. HasResult is asked for
    // too, since a job can also end without a mosaic.
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.HasResult(); }, std::chrono::seconds(120)));
    EXPECT_TRUE(Named(QStringLiteral("SaveMosaicButton"))->isEnabled());
    EXPECT_TRUE(Named(QStringLiteral("PreviewCanvas"))->isVisible());
    // The two canvases take turns: the footprints were visible before the stitch, and the result's
    // preview takes their place.
    EXPECT_FALSE(Named(QStringLiteral("LayoutCanvas"))->isVisible());

    // A click on a row selects its panel; its sliders trim it on the preview.
    Press(Named(QStringLiteral("PanelRow")));
    EXPECT_EQ(model.SelectedPanelIndex(), 0);
    QQuickItem* brightness = Named(QStringLiteral("PanelBrightnessSlider"));
    ASSERT_NE(brightness, nullptr);
    EXPECT_TRUE(brightness->isVisible());
    EXPECT_FALSE(Named(QStringLiteral("PanelRedCyanSlider"))->isVisible()) << "a mono panel has no colour trims";
    // The value is set on the model, not by dragging, so the next check shows that the slider
    // follows the model.
    model.SetPanelBrightness(30);
    EXPECT_EQ(brightness->property("value").toDouble(), 30);
    // One changed value should bring one render, so the wait is for a count of exactly 1.
    ASSERT_TRUE(WaitFor([&] { return model.Counters().RealtimeRenders == 1; }));
    EXPECT_TRUE(Named(QStringLiteral("ResetTrimButton"))->isEnabled());
    // The result still exists here; the toggle only changes which of the two views is shown.
    Press(Named(QStringLiteral("SkyFootprintToggle")));
    EXPECT_TRUE(model.ViewingLayout());

    // Esc hides the outline; Delete removes the selected panel from the list.
    model.SetShowPanelOutline(true);
    // The keys are sent to the window and not to an item, so they take the same way as a user's
    // key press. The outline is switched on first, to give Esc something to hide.
    QTest::keyClick(Mosaic().Window(), Qt::Key_Escape);
    EXPECT_FALSE(model.ShowPanelOutline());
    QTest::keyClick(Mosaic().Window(), Qt::Key_Delete);
    EXPECT_EQ(model.PanelCount(), 1);
    // The mosaic was stitched from two panels and no longer matches the list once one is removed,
    // so the result is dropped with it.
    EXPECT_FALSE(model.HasResult());
    // Removing a panel can leave work running. The status text and the Clear button are looked at
    // only after that has ended.
    ASSERT_TRUE(WaitFor([&] { return !model.Busy(); }));
    // Clear takes the panels away and what the status said of them.
    ASSERT_FALSE(Named(QStringLiteral("MosaicStatusText"))->property("text").toString().isEmpty());
    Press(Named(QStringLiteral("ClearPanelsButton")));
    EXPECT_EQ(model.PanelCount(), 0);
    EXPECT_EQ(Named(QStringLiteral("MosaicStatusText"))->property("text").toString(), QString());

    Press(Named(QStringLiteral("MosaicCloseButton")));
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// The Mosaics view shows a mosaic stitched while it is up, with its card's picture, even when the stitcher is
// closed the moment the stitch has ended (its recipe may still be being written then).
TEST_F(MosaicWindowTest, TheMosaicsViewShowsAMosaicWithItsPictureWhenTheStitcherClosesAtOnce) {
    // Several items can carry the name, and one visible item is enough. With no such item at all
    // the answer is false, so a check that something is not shown passes whether it is hidden or
    // was never made.
    const auto shown = [&](const char* name) {
        const QList<QQuickItem*> found = Items(QString::fromLatin1(name));
        return std::any_of(found.begin(), found.end(), [](const QQuickItem* item) { return item->isVisible(); });
    };
    // The view has to be up before the stitch, since the test is about a mosaic appearing in a
    // view that is already open.
    Click(Item(QStringLiteral("ViewMosaicsToggle")));
    ASSERT_TRUE(WaitFor([&] { return shown("MosaicsEmptyText"); }));
    OpenFromCreateMenu();
    const MosaicSky sky;
    MosaicViewModel& model = *Mosaic().Model();
    model.AddFiles(std::vector<std::string>{sky.Panel(m_panels, "a.fits", 0, 0, 0, 1),
                                            sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0.02f, 2)});
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.PanelCount() == 2; }));
    Press(Named(QStringLiteral("StitchButton")));
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.HasResult(); }, std::chrono::seconds(120)));
    // Close follows directly on the result, with no wait in between, so anything still being
    // written has to finish without the stitcher window.
    Press(Named(QStringLiteral("MosaicCloseButton")));
    ASSERT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));

    MosaicLibraryPanel& mosaics = *ViewModel().Mosaics();
    // The card item, the library entry and the picture can arrive at different moments, so they
    // are awaited together. The size is tested before ThumbnailOf(0), so index 0 is asked for only
    // when there is a card.
    ASSERT_TRUE(WaitFor([&] {
        return shown("MosaicCard") && mosaics.Cards().size() == 1 && !mosaics.ThumbnailOf(0).isNull();
    })) << "the stitched mosaic, with its picture";
    EXPECT_EQ(mosaics.Cards()[0].Recipe.Panels.size(), 2U);
    EXPECT_FALSE(shown("MosaicsEmptyText"));
}

// Panels asked of the open stitcher while it reads others are read after them, never dropped.
TEST_F(MosaicWindowTest, PanelsAskedForWhileTheStitcherReadsOthersAreAddedAfterThem) {
    OpenFromCreateMenu();
    const MosaicSky sky;
    MosaicViewModel& model = *Mosaic().Model();
    model.AddFiles(std::vector<std::string>{sky.Panel(m_panels, "a.fits", 0, 0, 0, 1)});
    // Nothing has run the event loop since AddFiles, so the job is still going. The check makes
    // sure that the next request really comes in during the reading.
    ASSERT_TRUE(model.Busy());
    // False means that no new stitcher was started, not that the files were turned down: the panel
    // count still rises from 1 to 2.
    EXPECT_FALSE(Mosaic().Open({sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0.02f, 2)}, std::nullopt));
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.PanelCount() == 2; }));
    EXPECT_THAT(Named(QStringLiteral("MosaicStatusText"))->property("text").toString().toStdString(),
                ::testing::StartsWith("Ready to stitch: 2 panels"));
    EXPECT_TRUE(Named(QStringLiteral("StitchButton"))->isEnabled());
    Press(Named(QStringLiteral("MosaicCloseButton")));
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// With a scanned frame selected the viewer's tool bar offers Mosaic…, which opens the same one stitcher.
TEST_F(MosaicWindowTest, TheViewersMosaicButtonOpensTheStitcher) {
    ScanFrames();
    // The row is taken from those the list shows, so the selected frame is one the user could have
    // clicked.
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    QQuickItem* button = Item(QStringLiteral("MosaicButton"));
    // The button appears only once the selection has reached the tool bar, hence the wait before
    // the click.
    ASSERT_TRUE(WaitFor([&] { return button->isVisible(); }));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Mosaic…"));
    Click(button);
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
    EXPECT_EQ(Mosaic().Window()->title(), QStringLiteral("Veldrin · Mosaic Stitcher"));
    Press(Named(QStringLiteral("MosaicCloseButton")));
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// The Stacks pop-up ends with an entry that opens the stitcher on no files.
TEST_F(MosaicWindowTest, TheStacksPopUpsEntryOpensTheStitcher) {
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    QQuickItem* button = Item(QStringLiteral("StacksButton"));
    ASSERT_TRUE(WaitFor([&] { return button->isVisible(); }));
    Click(button);
    // The entry is looked up and clicked only when the pop-up is visible, as a click before that
    // would not reach it.
    ASSERT_TRUE(WaitFor([&] { return Item(QStringLiteral("StacksMenu"))->isVisible(); }));
    QQuickItem* entry = Item(QStringLiteral("StacksMenuMosaicItem"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->property("text").toString(), QStringLiteral("Mosaic Stitcher…"));
    EXPECT_EQ(entry->property("hint").toString(), QStringLiteral("targets or files"));
    Click(entry);
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
    EXPECT_FALSE(ViewModel().StacksList()->IsOpen()) << "the entry closes the pop-up";
    EXPECT_EQ(Mosaic().Model()->PanelCount(), 0);
    // Closes the window itself, as the window frame's button would, while other tests press the
    // stitcher's own close button. Both ways have to end with IsOpen false.
    Mosaic().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// The stitcher is built between frames: the request returns at once with the model made, files asked for
// meanwhile join it and a recipe is refused; closed while still being built, no window comes and the next request
// builds one anew.
TEST_F(MosaicWindowTest, TheStitcherIsBuiltBetweenFramesAndFilesAskedForMeanwhileJoinIt) {
    // Counts the windows that were really shown. It reads 1 after the first opening, stays at 1
    // through the one that is cancelled, and reads 2 after the third.
    int shown = 0;
    QObject::connect(&Mosaic(), &MosaicOpener::MosaicShown, [&] { ++shown; });
    const MosaicSky sky;
    // Open returns true when it starts a new stitcher. No event is processed between this call and
    // the requests below, so they all meet a stitcher that is still being built.
    ASSERT_TRUE(Mosaic().Open({}, std::nullopt));
    EXPECT_FALSE(Mosaic().IsOpen());
    EXPECT_TRUE(Mosaic().IsOpening());
    ASSERT_NE(Mosaic().Model(), nullptr) << "the model is there before its window";
    EXPECT_FALSE(Mosaic().Open({sky.Panel(m_panels, "a.fits", 0, 0, 0, 1),
                                sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0.02f, 2)},
                               std::nullopt));
    // Files can join a stitcher that is being built, but a recipe cannot. The refusal is told in
    // the main window's status bar.
    EXPECT_FALSE(Mosaic().Open({}, MosaicRecipe{}));
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QString::fromUtf8(MosaicOpener::OpenText));
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
    // Exactly 2 panels: the files of the call that returned false were kept, and the refused
    // recipe added nothing.
    ASSERT_TRUE(WaitFor([&] { return !Mosaic().Model()->Busy() && Mosaic().Model()->PanelCount() == 2; }));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Mosaic().Window()->isVisible());
    Mosaic().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));

    ASSERT_TRUE(Mosaic().Open({}, std::nullopt));
    // Close comes before the event loop has run again, so it meets the stitcher half built.
    // IsOpening has to turn false at once, or the next Open would be taken as a request to the old
    // one.
    Mosaic().Close();
    EXPECT_FALSE(Mosaic().IsOpening());
    EXPECT_EQ(Mosaic().Model(), nullptr) << "the half-built window went with its model";
    ASSERT_TRUE(Mosaic().Open({}, std::nullopt));
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
    EXPECT_EQ(shown, 2);
    Mosaic().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// A fine-tune opens over a finished stitch, not over files, and gives its trims back through a
// callback. Pressing Apply also closes the window, and closing is a moment for handing back too,
// so the count has to show that the two together call it once.
TEST_F(MosaicWindowTest, FineTuneShowsApplyAndHandsTheMosaicBackOnceOnClose) {
    const MosaicSky sky;
    const std::vector<std::shared_ptr<MosaicPanel>> panels{
        MosaicStitcher::LoadPanelFromFile(sky.Panel(m_panels, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
        MosaicStitcher::LoadPanelFromFile(sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0, 2), {}, {},
                                          std::nullopt)};
    MosaicSetup setup;
    // Loading and stitching run directly in the test here, so the result is complete before any
    // window is asked for.
    setup.StepResult = MosaicStitcher::Stitch(panels, {}, {}, {}, {}, nullptr, nullptr);
    int applied = 0;
    // The callback counts in a local variable by reference, so the window must be closed before
    // the test returns; the wait after the Apply press sees to that.
    setup.Apply = [&](const std::vector<std::vector<float>>&, const std::vector<MosaicPanelTrim>&) { ++applied; };
    ASSERT_TRUE(Mosaic().OpenFineTune(std::move(setup), &Window()));
    // The window is built between frames and its preview made on the pool.
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen() && Mosaic().Model()->Idle(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Mosaic().Window()));
    EXPECT_TRUE(Named(QStringLiteral("ApplyToWorkflowButton"))->isVisible());
    // The panels of a fine-tune are given, so the controls for adding and stitching are hidden,
    // the reverse of a stitcher opened from the menu.
    EXPECT_FALSE(Named(QStringLiteral("StitchButton"))->isVisible());
    EXPECT_FALSE(Named(QStringLiteral("AddPanelsButton"))->isVisible());
    EXPECT_TRUE(Named(QStringLiteral("PreviewCanvas"))->isVisible());
    EXPECT_TRUE(Named(QStringLiteral("PanelBrightnessSlider"))->isVisible()) << "the first panel is selected";
    EXPECT_TRUE(Named(QStringLiteral("PanelTrimGrid"))->isEnabled()) << "its preview made, the trims wait no more";
    Press(Named(QStringLiteral("ApplyToWorkflowButton")));
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
    EXPECT_EQ(applied, 1) << "the apply button, then the close: once";
}

// The scanned targets are offered in the picker; Delete typed in its search box edits the text and removes no
// panel, while Delete over the list removes the selected one.
TEST_F(MosaicWindowTest, TargetPickerListsScannedTargetsAndDeleteInItsSearchBoxKeepsThePanels) {
    // The scan comes before the opening because the picker's targets are taken from the scanned
    // frames.
    ScanFrames();
    QQuickWindow& window = OpenFromCreateMenu();
    MosaicViewModel& model = *Mosaic().Model();
    ASSERT_TRUE(model.HasTargetChoices()) << "the scanned frames offer their target";
    EXPECT_TRUE(model.TargetPickerOpen());
    EXPECT_TRUE(Named(QStringLiteral("SelectTargetsToggle"))->property("checked").toBool());
    QQuickItem* row = Named(QStringLiteral("TargetRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("text").toString().toStdString(), model.TargetPicker().Rows()[0].Choice.Title);
    EXPECT_FALSE(Named(QStringLiteral("AddTargetsButton"))->isEnabled());
    Press(row);
    // The rows are made anew from the model's.
    row = Named(QStringLiteral("TargetRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->property("checked").toBool());
    EXPECT_EQ(model.SelectedTargetCount(), 1);
    // The button counts the ticked targets, with the singular for one; it was disabled while the
    // count was 0.
    EXPECT_EQ(Named(QStringLiteral("AddTargetsButton"))->property("text").toString(),
              QStringLiteral("Add 1 selected target"));

    const MosaicSky sky;
    model.AddFiles(std::vector<std::string>{sky.Panel(m_panels, "a.fits", 0, 0, 0, 1),
                                            sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0.02f, 2)});
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.PanelCount() == 2; }));
    // A panel is selected first so that Delete would have something to remove. Without a
    // selection, the unchanged count further down would prove nothing.
    model.PanelClicked(0);
    ASSERT_EQ(model.SelectedPanelIndex(), 0);

    QQuickItem* search = Named(QStringLiteral("TargetSearchBox"));
    ASSERT_NE(search, nullptr);
    Press(search);
    // Key events go to the item with active focus, so the typing below means something only if the
    // click has given the search box the focus.
    ASSERT_TRUE(search->hasActiveFocus());
    // Two times Z gives "zz" and Backspace leaves "z". Delete then finds the cursor at the end of
    // the text with nothing behind it, so "z" stays, and the panel list must not take the key for
    // itself.
    QTest::keyClick(&window, Qt::Key_Z);
    QTest::keyClick(&window, Qt::Key_Z);
    QTest::keyClick(&window, Qt::Key_Backspace);
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(model.TargetSearchText(), QStringLiteral("z"));
    EXPECT_EQ(model.PanelCount(), 2) << "the keys went to the text";
    EXPECT_TRUE(model.TargetRows().isEmpty()) << "no target holds \"z\"";

    // The click on a panel row takes the keys away from the search box, so the same Delete key now
    // removes the selected panel and 2 becomes 1.
    Press(Named(QStringLiteral("PanelRow")));
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(model.PanelCount(), 1);
    ASSERT_TRUE(WaitFor([&] { return !model.Busy(); }));
    window.close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// Ticking targets draws their footprints; adding places them unstacked ("… · will stack on stitch"); with "Match
// best frame count" ticked the stitch stacks both with the fewer good frames.
TEST_F(MosaicWindowTest, TickedTargetsShowFootprintsAndAreStackedWithTheFewestFramesOnStitch) {
    OpenWithTwoTargets();
    MosaicViewModel& model = *Mosaic().Model();
    // The canvas pointer can be kept over the ticks, unlike the target rows, which are looked up
    // again before each press.
    QQuickItem* canvas = Named(QStringLiteral("LayoutCanvas"));
    Press(TargetRow(QStringLiteral("M 94 A")));
    EXPECT_EQ(canvas->property("layout").toList().size(), 1);
    Press(TargetRow(QStringLiteral("M 94 B")));
    EXPECT_EQ(canvas->property("layout").toList().size(), 2);
    EXPECT_THAT(TextOf(QStringLiteral("LayoutSummaryText")).toStdString(),
                ::testing::StartsWith("2 panels on sky · Canvas "));
    // The box is ticked before the targets are added, but it takes effect only when the stitch
    // asks for the stacks.
    Press(Named(QStringLiteral("EqualizePanelFrameCountsBox")));
    EXPECT_TRUE(model.StitchOptions().EqualizePanelFrameCounts());
    Press(Named(QStringLiteral("AddTargetsButton")));
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.PanelCount() == 2; }));
    EXPECT_TRUE(m_caps.empty()) << "adding stacks nothing";
    EXPECT_EQ(TextOf(QStringLiteral("PanelFileName")), QStringLiteral("40 good frames · will stack on stitch"));

    Press(Named(QStringLiteral("StitchButton")));
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.HasResult(); }, std::chrono::seconds(120)))
        << model.Status().toStdString();
    ASSERT_EQ(m_caps.size(), 2u);
    // The targets have 40 and 30 good frames, and the smaller count is 30. The first is therefore
    // capped from 40 to 30, while the second is asked with all the frames it has.
    EXPECT_EQ(m_caps[0].second, (std::map<char, int>{{'L', 30}}));
    EXPECT_EQ(m_caps[1].second, (std::map<char, int>{{'L', 30}}));
    EXPECT_EQ(TextOf(QStringLiteral("PanelFileName")), QStringLiteral("a.fits")) << "the row now reads its stack";
    Mosaic().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// The gradient block is the shared gradient editor over the window's gradient model; the sliders show their values
// and go back to their defaults on a double click; the zoom tools and the save dialog's proposed name.
TEST_F(MosaicWindowTest, TheGradientBlockSlidersZoomAndSaveDialogWorkByHand) {
    // Two targets are offered from the start but ticked only halfway through, so the option
    // controls are tried first on an empty stitcher and the zoom, trims and dialogs later on a
    // stitched one.
    OpenWithTwoTargets();
    MosaicViewModel& model = *Mosaic().Model();
    for (const char* heading : {"MosaicPanelsHeading", "ProjectionHeading", "GradientHeading", "BuildHeading"})
        EXPECT_NE(Named(QString::fromLatin1(heading)), nullptr) << heading;
    EXPECT_EQ(TextOf(QStringLiteral("GradientHeading")), QStringLiteral("PRE-STITCH PANEL GRADIENT & SEAMS"));
    EXPECT_EQ(TextOf(QStringLiteral("GradientDegreeValue")), QStringLiteral("2"));
    Press(Named(QStringLiteral("GradientDivideCheck")));
    // The click is checked in BuildOptions, which shows that the editor's value gets past the
    // shared gradient model into the options of the build.
    EXPECT_TRUE(model.BuildOptions().PanelGradientDivide) << "the block reaches the stitcher";
    EXPECT_EQ(TextOf(QStringLiteral("GradientLocalCheck")), QStringLiteral("Follow local panel changes"));
    // The degree is moved away from its default first, so the double click has something to undo:
    // 4 goes back to 2. The feather slider is tried in the same way, from 30 back to 18.
    model.StitchOptions().PanelGradient().SetDegree(4);
    DoubleClick(Named(QStringLiteral("GradientDegreeSlider")));
    EXPECT_EQ(model.StitchOptions().PanelGradient().Degree(), 2) << "a double click goes back to the default";
    QQuickItem* feather = Named(QStringLiteral("FeatherPercentSlider"));
    EXPECT_EQ(feather->property("from").toDouble(), 5);
    EXPECT_EQ(feather->property("to").toDouble(), 40);
    EXPECT_EQ(Named(QStringLiteral("EdgeCropPercentSlider"))->property("to").toDouble(), 15);
    // A fractional percentage keeps its decimal in the label, while the whole feather value reads
    // "18%".
    EXPECT_EQ(TextOf(QStringLiteral("EdgeCropPercentValue")), QStringLiteral("2.5%"));
    model.StitchOptions().SetFeatherPercent(30);
    DoubleClick(feather);
    EXPECT_EQ(model.StitchOptions().FeatherPercent(), 18);
    EXPECT_EQ(TextOf(QStringLiteral("FeatherPercentValue")), QStringLiteral("18%"));

    Press(TargetRow(QStringLiteral("M 94 A")));
    Press(TargetRow(QStringLiteral("M 94 B")));
    Press(Named(QStringLiteral("AddTargetsButton")));
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.PanelCount() == 2; }));
    EXPECT_FALSE(Named(QStringLiteral("ZoomTools"))->isVisible()) << "no stitched mosaic yet";
    Press(Named(QStringLiteral("StitchButton")));
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.HasResult(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(Named(QStringLiteral("ZoomTools"))->isVisible());
    EXPECT_EQ(TextOf(QStringLiteral("ZoomHint")),
              QStringLiteral("Wheel zooms · drag moves · double-click: whole / full size"));
    QQuickItem* preview = Named(QStringLiteral("PreviewCanvas"));
    // Choosing a fixed zoom leaves fit mode and the Fit button turns it on again. The zoom is a
    // floating-point value, so it is compared within 1e-6.
    Press(Named(QStringLiteral("ZoomDoubleButton")));
    EXPECT_NEAR(preview->property("zoom").toDouble(), 2, 1e-6);
    Press(Named(QStringLiteral("ZoomActualButton")));
    EXPECT_NEAR(preview->property("zoom").toDouble(), 1, 1e-6);
    EXPECT_FALSE(preview->property("fitMode").toBool());
    Press(Named(QStringLiteral("ZoomFitButton")));
    EXPECT_TRUE(preview->property("fitMode").toBool());

    // The trims: signed values with one decimal, a double click back to neutral.
    model.PanelClicked(0);
    model.SetPanelBrightness(12.5);
    EXPECT_EQ(TextOf(QStringLiteral("PanelBrightnessValue")), QStringLiteral("+12.5%"));
    model.SetPanelContrast(-3);
    EXPECT_EQ(TextOf(QStringLiteral("PanelContrastValue")), QStringLiteral("-3.0%"));
    // Neutral is written without sign or decimal: 12.5 reads "+12.5%" and -3 reads "-3.0%", but 0
    // is plain "0%".
    DoubleClick(Named(QStringLiteral("PanelBrightnessSlider")));
    EXPECT_EQ(model.PanelBrightness(), 0);
    EXPECT_EQ(TextOf(QStringLiteral("PanelBrightnessValue")), QStringLiteral("0%"));
    // The trim changes start renders of their own, and they are left to finish before the save is
    // tried.
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && !model.RealtimeRendering(); }));

    // The dialogs are looked up as QObject children of the window, because they are not part of
    // the item tree that Named searches.
    QObject* save = Mosaic().Window()->findChild<QObject*>(QStringLiteral("MosaicSaveDialog"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->property("title").toString(), QStringLiteral("Save stitched mosaic"));
    // The options column scrolled to its end, where the build card is.
    QQuickItem* options = Named(QStringLiteral("OptionsScroll"));
    // The largest scroll position is the content height less the visible height: 900 of content in
    // a view of 600 gives 300. If the content fits, the difference is negative and max keeps the
    // position at 0. The Save button must lie inside the view for the click to hit it.
    options->setProperty("contentY", std::max(0.0, options->property("contentHeight").toDouble() - options->height()));
    ASSERT_TRUE(WaitFor([&] { return !options->property("moving").toBool(); }));
    Press(Named(QStringLiteral("SaveMosaicButton")));
    ASSERT_TRUE(WaitFor([&] { return save->property("visible").toBool(); }));
    // The proposed name carries the number of panels, here 2.
    EXPECT_EQ(save->property("selectedFile").toUrl().fileName(), QStringLiteral("Mosaic_2panels.fits"));
    // The dialog is held as a plain QObject, so its close method is called by name. Nothing is
    // saved in this test.
    QMetaObject::invokeMethod(save, "close");
    QObject* add = Mosaic().Window()->findChild<QObject*>(QStringLiteral("MosaicAddDialog"));
    ASSERT_NE(add, nullptr);
    EXPECT_THAT(add->property("nameFilters").toStringList().at(0).toStdString(),
                ::testing::HasSubstr("*.jpg *.jpeg *.png *.webp *.bmp"));
    Mosaic().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// Closing a fine-tune while a job runs cancels the job and hands nothing back.
TEST_F(MosaicWindowTest, ClosingAFineTuneDuringAJobAppliesNothing) {
    // Uses the same setup as the fine-tune test that applies once, but here the window is closed
    // while a save is running, and the callback count has to stay at 0.
    const MosaicSky sky;
    const std::vector<std::shared_ptr<MosaicPanel>> panels{
        MosaicStitcher::LoadPanelFromFile(sky.Panel(m_panels, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
        MosaicStitcher::LoadPanelFromFile(sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0, 2), {}, {},
                                          std::nullopt)};
    MosaicSetup setup;
    setup.StepResult = MosaicStitcher::Stitch(panels, {}, {}, {}, {}, nullptr, nullptr);
    int applied = 0;
    setup.Apply = [&](const std::vector<std::vector<float>>&, const std::vector<MosaicPanelTrim>&) { ++applied; };
    ASSERT_TRUE(Mosaic().OpenFineTune(std::move(setup), &Window()));
    // The window is built between frames and its preview made on the pool.
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen() && Mosaic().Model()->Idle(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Mosaic().Window()));
    MosaicViewModel& model = *Mosaic().Model();
    model.SetPanelBrightness(20);
    // The trim's render has to end first, so that the Busy check below speaks of the save alone.
    ASSERT_TRUE(WaitFor([&] { return !model.RealtimeRendering(); }));
    model.SaveResult(QString::fromStdString((m_panels.Path() / "m.fits").string()));
    // SaveResult only starts the job. If it had ended already, the close would be an ordinary one
    // that hands the trims back, so the test stops here unless the job still runs.
    ASSERT_TRUE(model.Busy());
    Press(Named(QStringLiteral("MosaicCloseButton")));
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
    EXPECT_EQ(applied, 0);
}

// The tile on the start page needs no scanned frames, so the test clicks it straight after the
// main window has opened. The title shows that it leads to the same stitcher as the other ways in.
TEST_F(MosaicWindowTest, TheStartTileOpensTheStitcherToo) {
    Click(Item(QStringLiteral("StartMosaicTile")));
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
    EXPECT_EQ(Mosaic().Window()->title(), QStringLiteral("Veldrin · Mosaic Stitcher"));
    Mosaic().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

} // namespace
} // namespace halvorn::app::testing
