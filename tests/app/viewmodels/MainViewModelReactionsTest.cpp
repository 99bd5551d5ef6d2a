/*
 * Drives one panel model of the main view model and checks what the others do in answer. A test
 * puts rows straight into the list, or runs a scan of files it has written, then changes a panel
 * and reads the neighbours' state or counts their signals with a QSignalSpy. Work that a change
 * starts in the background is finished through m_services, so a result that comes from such work
 * is read only after Settle. Rows inserted by hand bypass the scan, which is why tests that need
 * sessions, counts or a summary call RebuildSessions and Recount themselves.
 */
#include "viewmodels/owner/MainViewModel.h"

#include "ViewModelFixture.h"

#include "pictures/FitsImage.h"
#include "support/SmallLight.h"
#include "support/SyntheticFits.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// What one panel model does when another one changes: the main view model wires these.
class MainViewModelReactionsTest : public ViewModelFixture {
protected:
    // Writes a real FITS file and inserts a matching record by hand, with no scan. The record
    // carries only a path and an image type: OBJECT goes into the file's header, not into
    // record.Object, and Measured is not set. A test that needs a target or a verdict must fill it
    // in itself.
    FrameRow* Row(const std::string& name) {
        FitsImage image;
        image.Width = 8;
        image.Height = 8;
        // The buffer must hold Width times Height samples: 8 * 8 = 64.
        image.Data = FloatBuffer(64, 100.0f);
        image.Header["OBJECT"] = name;
        testing::WriteSyntheticFits(m_dir / name, image, testing::FitsSamples::UnsignedShort);
        FrameResult record;
        record.Path = (m_dir / name).string();
        record.ImageType = "Light Frame";
        return m_viewModel.Frames()->InsertRow(std::move(record));
    }

    // Files written by Row go here, apart from the scan folders that other tests make under
    // m_folders.
    testing::TempDir m_dir;
};

TEST_F(MainViewModelReactionsTest, TheHeaderPanelShowsTheSelectedFrame) {
    auto& header = *m_viewModel.Header();
    FrameRow* row = Row("a.fits");
    header.SetHeaderOpen(true);
    m_viewModel.Frames()->SetSelectedRow(row);
    // Selecting the row with the panel open starts a header read; the cards are there only once
    // that read has finished.
    m_services.Settle();
    EXPECT_EQ(header.HeaderTitle(), row->ShortName());
    EXPECT_EQ(header.HeaderReadsStarted(), 1);
    EXPECT_TRUE(header.HasHeader());

    // Clearing the selection needs no Settle: with no frame there is nothing to read, and the
    // panel is expected to be empty at once.
    m_viewModel.Frames()->SetSelectedRow(nullptr);
    EXPECT_FALSE(header.HasHeader()) << "no frame selected, no cards";
    EXPECT_TRUE(header.HeaderTitle().isEmpty());
}

TEST_F(MainViewModelReactionsTest, ThePanelTogglesFlipTheirFlags) {
    auto& vm = m_viewModel;
    // The inspector's starting state is taken as found, while the display panel is required to
    // start closed. The checks below therefore compare the inspector with this value and not with
    // a fixed one.
    const bool inspector = vm.Inspector()->IsInspectorVisible();
    EXPECT_FALSE(vm.Preview()->DisplayPanelOpen()) << "the display panel opens on demand, not at start";
    QSignalSpy display(vm.Preview(), &PreviewPanel::DisplayPanelOpenChanged);
    for (int round = 1; round <= 2; ++round) {
        EXPECT_TRUE(vm.Preview()->ToggleDisplayPanelCommand()->Run());
        EXPECT_TRUE(vm.Inspector()->ToggleInspectorCommand()->Run());
        // Round 1 leaves both panels in the opposite state (1 % 2 == 1), round 2 brings them back
        // to where they began, so a command that only opens would fail in the second round.
        const bool flipped = round % 2 == 1;
        EXPECT_EQ(vm.Preview()->DisplayPanelOpen(), flipped);
        EXPECT_EQ(vm.Inspector()->IsInspectorVisible(), flipped ? !inspector : inspector);
    }
    EXPECT_EQ(display.count(), 2);
    // Two toggles have closed the panel again, so false is already its value and the count has to
    // stay at 2.
    vm.Preview()->SetDisplayPanelOpen(false);
    EXPECT_EQ(display.count(), 2) << "setting the same value announces nothing";
}

TEST_F(MainViewModelReactionsTest, APanelsReportIsShownOnTheStatusLine) {
    // The prompts panel raises the message and the status bar shows it; the test never touches the
    // status bar except to read it.
    m_viewModel.Prompts()->ToggleNightVision();
    EXPECT_EQ(m_viewModel.StatusBar()->Status(),
              "Night vision is saved: restart Veldrin and the whole app will be red.");
    EXPECT_FALSE(m_viewModel.StatusBar()->IsError());
}

TEST_F(MainViewModelReactionsTest, OpeningAFrameDismissesTheWelcomePanel) {
    // Without this precondition the last check would also pass if the panel had never been
    // visible.
    ASSERT_TRUE(m_viewModel.Prompts()->WelcomeVisible());
    FrameRow* row = Row("a.fits");
    m_viewModel.Open()->OpenFiles({row->FullPath()});
    EXPECT_FALSE(m_viewModel.Prompts()->WelcomeVisible());
}

TEST_F(MainViewModelReactionsTest, TheHintsButtonSwitchesTheView) {
    // The key goes in at the notices panel and comes out as a view change in the frames panel, the
    // same keys that SetView takes.
    m_viewModel.Notices()->OpenNextStep("summary");
    EXPECT_TRUE(m_viewModel.Frames()->IsSummaryView());
}

TEST_F(MainViewModelReactionsTest, OtherFoldersMakeTheResultsOutOfDate) {
    auto& vm = m_viewModel;
    vm.Scan()->SetFolderPath(QString::fromStdString(UnreadableFrames(2).string()));
    // A new folder alone is not enough to mark the list: there have to be results that it can
    // disagree with.
    EXPECT_FALSE(vm.Frames()->IsDirty()) << "nothing is out of date before a scan";
    // The spy is attached before Analyse so that the signal sent as the scan starts is counted
    // along with the one at its end.
    QSignalSpy moveActions(vm.Move(), &MovePanel::ShowMoveActionsChanged);
    vm.Scan()->Analyse();
    m_services.Settle();
    ASSERT_TRUE(vm.Frames()->HasResults());
    EXPECT_GE(moveActions.count(), 2) << "the move actions follow the scan's start and end";
    EXPECT_FALSE(vm.Frames()->IsDirty());
    // Setting the path is enough to mark the results, no scan of the new folder is started here.
    vm.Scan()->SetFolderPath("/elsewhere");
    EXPECT_TRUE(vm.Frames()->IsDirty());
}

TEST_F(MainViewModelReactionsTest, AVerdictChangeUpdatesTheCountsTheMoveLabelsAndTheSummary) {
    auto& vm = m_viewModel;
    // The summary view has to be showing first, because its storage part is built only while that
    // view is shown; in another view HasStorage would stay false below.
    vm.Frames()->SetView("summary");
    QSignalSpy labels(vm.Summary(), &SummaryPanel::MoveLabelsChanged);
    QSignalSpy sessionMove(vm.Move(), &MovePanel::SessionMoveChanged);
    QSignalSpy storage(vm.Summary(), &SummaryPanel::StorageChanged);
    FrameRow* row = Row("a.fits");
    // The verdict is written straight into the result the row shares, past the grading. Recount is
    // the step that turns the edited field into new counts, and the move labels, the session move
    // and the storage follow from it.
    row->SharedResult()->Verdict = "bad";
    row->SharedResult()->Unusable = true;
    vm.Frames()->Recount();
    EXPECT_EQ(vm.Frames()->BadCount(), 1);
    EXPECT_GE(labels.count(), 1);
    EXPECT_GE(sessionMove.count(), 1);
    EXPECT_EQ(vm.Summary()->MoveRejectedLabel(), "Move 1 rejected frame…");
    EXPECT_GE(storage.count(), 1);
    ASSERT_TRUE(vm.Summary()->HasStorage());
    // The single rejected row gives the same number in three places: BadCount, the label's "1
    // rejected frame" and the storage's move count.
    EXPECT_EQ(vm.Summary()->Storage()->MoveCount(), 1);
}

TEST_F(MainViewModelReactionsTest, ChoosingAViewPutsTheHintAwayAndBuildsTheSummaryWhileItIsShown) {
    auto& vm = m_viewModel;
    Row("a.fits");
    // No scan has run, so the rail's sessions and the counts are brought up to date by hand before
    // the views are switched.
    vm.Rail()->RebuildSessions();
    vm.Frames()->Recount();
    struct Step {
        const char* View;
        bool Summary;
        bool RailPlace;
    };
    // Summary comes twice, with the grid in between: the second visit shows that storage dropped
    // on leaving the view is built again on return. The rail, as a full pane or as a strip, has a
    // place in the grid only.
    for (const Step& step : {Step{"summary", true, false}, Step{"grid", false, true}, Step{"summary", true, false}}) {
        SCOPED_TRACE(step.View);
        // Raised afresh in each step, since the step before has put the hint away.
        vm.Notices()->SetNextSteps(true, true);
        vm.Frames()->SetView(step.View);
        EXPECT_FALSE(vm.Notices()->NextStepsVisible());
        EXPECT_EQ(vm.Summary()->HasStorage(), step.Summary);
        EXPECT_EQ(vm.Rail()->ShowRail() || vm.Rail()->ShowRailStrip(), step.RailPlace);
    }
    // The loop ended on the summary, so this choice changes no view. The hint must still go, which
    // means that hiding it cannot hang on a change of view alone.
    vm.Notices()->SetNextSteps(true, true);
    vm.Frames()->SetView("summary");
    EXPECT_FALSE(vm.Notices()->NextStepsVisible()) << "the view shown already, chosen again";
}

// The next-steps bar's three buttons run its command with their view's key: each shows its view and puts the bar
// away.
TEST_F(MainViewModelReactionsTest, EachNextStepOpensItsViewAndHidesTheBar) {
    auto& vm = m_viewModel;
    Row("a.fits");
    vm.Rail()->RebuildSessions();
    vm.Frames()->Recount();
    struct Step {
        const char* Key;
        FramesPanel::ViewMode View;
    };
    for (const Step& step : {Step{"report", FramesPanel::ViewMode::Report}, Step{"summary", FramesPanel::ViewMode::Summary},
                             Step{"grid", FramesPanel::ViewMode::Grid}}) {
        SCOPED_TRACE(step.Key);
        // Single is none of the three targets, so each button has a real change to make and a view
        // left over from the step before cannot satisfy the check.
        vm.Frames()->SetViewMode(FramesPanel::ViewMode::Single);
        vm.Notices()->SetNextSteps(true, true);
        ASSERT_TRUE(vm.Notices()->NextStepsVisible());
        // Goes through the command with a string argument, as a button does, where other tests
        // call OpenNextStep directly. Run's result shows that the command accepted the key.
        EXPECT_TRUE(vm.Notices()->OpenNextStepCommand()->Run(QString::fromLatin1(step.Key)));
        EXPECT_EQ(vm.Frames()->CurrentView(), step.View);
        EXPECT_FALSE(vm.Notices()->NextStepsVisible());
        EXPECT_FALSE(vm.Notices()->ViewsPulse());
    }
}

TEST_F(MainViewModelReactionsTest, AViewPlacesTheListPaneTheInspectorColumnAndTheStartPage) {
    auto& vm = m_viewModel;
    using View = FramesPanel::ViewMode;
    // One row of the expected layout. The list pane belongs to Single alone; Stacks and Mosaics
    // have neither the inspector column nor the start page; Summary keeps the start page but gives
    // up the column.
    struct Step {
        View Mode;
        bool ListPane;
        bool InspectorColumn;
        bool StartPage;
    };
    // Each view differs from the one before, so that every step is a change the panels are told of.
    for (const Step& step : {Step{View::Grid, false, true, true}, Step{View::Single, true, true, true},
                             Step{View::Summary, false, false, true}, Step{View::Stacks, false, false, false},
                             Step{View::Table, false, true, true}, Step{View::Mosaics, false, false, false},
                             Step{View::Single, true, true, true}}) {
        SCOPED_TRACE(static_cast<int>(step.Mode));
        // A new spy for each step starts from zero, so signals from earlier steps cannot stand in
        // for this one.
        QSignalSpy inspector(vm.Inspector(), &DetailsPanel::InspectorChanged);
        vm.Frames()->SetViewMode(step.Mode);
        EXPECT_EQ(vm.Layout()->ShowFramesPane(), step.ListPane);
        EXPECT_GE(inspector.count(), 1) << "the column's place is asked again";
        // The inspector's column may be shown as a dock or as a strip; either counts, as only the
        // column's presence depends on the view.
        EXPECT_EQ(vm.Inspector()->ShowInspectorDock() || vm.Inspector()->ShowInspectorStrip(), step.InspectorColumn);
        EXPECT_EQ(vm.Start()->ShowEmptyPlaceholder(), step.StartPage);
    }
}

TEST_F(MainViewModelReactionsTest, ViewerModeHidesTheMoveActions) {
    auto& vm = m_viewModel;
    vm.Scan()->SetFolderPath(QString::fromStdString(UnreadableFrames(2).string()));
    vm.Scan()->Analyse();
    m_services.Settle();
    // The actions must be on show before viewer mode is switched on, or their absence afterwards
    // would prove nothing.
    ASSERT_TRUE(vm.Move()->ShowMoveActions());
    QSignalSpy moveActions(vm.Move(), &MovePanel::ShowMoveActionsChanged);
    vm.Frames()->SetViewerMode(true);
    // Exactly one signal: the spy was attached after the scan had settled, so the scan's own
    // changes are not in the count.
    EXPECT_EQ(moveActions.count(), 1);
    EXPECT_FALSE(vm.Move()->ShowMoveActions());
}

TEST_F(MainViewModelReactionsTest, ASummaryLinePickedNarrowsTheListInPlaceOfTheRailNode) {
    auto& vm = m_viewModel;
    FrameRow* first = Row("a.fits");
    Row("b.fits");
    vm.Rail()->RebuildSessions();
    vm.Frames()->Recount();
    ASSERT_FALSE(vm.Rail()->RailItems()->AllNodes().empty());
    // A rail node is selected first so that the summary line has something to replace. Both narrow
    // the same list, and only one of them may be in force.
    vm.Rail()->SetSelectedSession(vm.Rail()->RailItems()->AllNodes().front());
    ASSERT_NE(vm.Rail()->SelectedSession(), nullptr);
    vm.Frames()->SetView("summary");
    ASSERT_EQ(vm.Summary()->SummaryGroups().size(), 1u);
    vm.Summary()->OpenSummaryLine(0, "");
    EXPECT_EQ(vm.Rail()->SelectedSession(), nullptr);
    EXPECT_TRUE(vm.Frames()->HasFocus());
    EXPECT_TRUE(vm.Frames()->IsGridView());
    EXPECT_EQ(vm.Frames()->ShownRows().Count(), 2);
    // The first row of the narrowed list becomes the selected one: a.fits sorts before b.fits.
    EXPECT_EQ(vm.Frames()->SelectedRow(), first);
}

TEST_F(MainViewModelReactionsTest, ClearingTheResultsEmptiesTheListTheRailAndTheSummary) {
    auto& vm = m_viewModel;
    Row("a.fits");
    vm.Rail()->RebuildSessions();
    vm.Frames()->SetView("summary");
    vm.Frames()->Recount();
    ASSERT_TRUE(vm.Summary()->HasStorage());
    // The summary view stays chosen while the results go, so the storage vanishes for lack of
    // frames and not because of a change of view.
    vm.ClearResults();
    EXPECT_TRUE(vm.Frames()->AllRows().empty());
    EXPECT_EQ(vm.Frames()->FrameCount(), 0);
    EXPECT_TRUE(vm.Rail()->Sessions().empty());
    EXPECT_EQ(vm.Rail()->RailItems()->Count(), 0);
    EXPECT_FALSE(vm.Summary()->HasStorage());
}

TEST_F(MainViewModelReactionsTest, AScansDrainReachesTheListAsOneBatch) {
    using namespace std::chrono_literals;
    auto& vm = m_viewModel;
    vm.Scan()->SetFolderPath(QString::fromStdString(UnreadableFrames(600).string()));
    vm.Scan()->Analyse();
    m_services.RunBackground(); // listing
    m_services.RunPosted();     // the drain timer starts with the measuring
    m_services.RunBackground(); // every frame measured and queued
    QSignalSpy inserted(vm.Frames()->RowsModel(), &QAbstractItemModel::rowsInserted);
    m_services.Advance(120ms);
    // The first drain's 250 rows go into the empty list in one change, whatever order they finished in.
    ASSERT_EQ(inserted.count(), 1);
    // The signal's arguments are the parent, the first row and the last row, the last included.
    // One block at the start of the empty list runs from 0 to 249, and 249 - 0 + 1 = 250.
    EXPECT_EQ(inserted.front().at(2).toInt() - inserted.front().at(1).toInt() + 1, 250);
    EXPECT_EQ(vm.Frames()->FrameCount(), 250);
    EXPECT_EQ(vm.Frames()->ResultSummary(), "250 frames");
    m_services.Settle();
    // Settling drains what was left in the queue: 600 - 250 = 350 further rows.
    EXPECT_EQ(vm.Frames()->RowsModel()->Count(), 600);
}

TEST_F(MainViewModelReactionsTest, TheScanDatabaseSummaryAndTheNextStepsFollowTheScan) {
    auto& vm = m_viewModel;
    vm.Notices()->SetNextSteps(true, false);
    const fs::path folder = m_folders.Root() / "lights";
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
        testing::WriteSmallLight(folder / ("light_" + std::to_string(i) + ".fits"), 40 + i);
    }
    vm.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
    vm.Scan()->Analyse();
    EXPECT_FALSE(vm.Notices()->NextStepsVisible()) << "hidden while a scan runs";
    // Attached after Analyse and before Settle, so it counts only what the run announces as it
    // goes on.
    QSignalSpy summary(vm.Store(), &StorePanel::CacheSummaryChanged);
    m_services.Settle();
    EXPECT_GE(summary.count(), 1);
    // Just the leading count is compared, the eight characters of "3 frames"; the rest of the text
    // is left open.
    EXPECT_EQ(vm.Store()->CacheSummary().left(8), "3 frames");
}

TEST_F(MainViewModelReactionsTest, AFolderListedWithCopiesRaisesTheCopiesNotice) {
    auto& vm = m_viewModel;
    const fs::path first = m_folders.Root() / "one";
    const fs::path second = m_folders.Root() / "two";
    fs::create_directories(first);
    fs::create_directories(second);
    for (const fs::path& folder : {first, second}) {
        // Both folders get a file with the same name and the same content, which makes the second
        // a copy of the first.
        std::ofstream(folder / "frame_1.fits") << "the same bytes";
    }
    // Several folders are passed as one path text, parted by a semicolon.
    vm.Scan()->SetFolderPath(QString::fromStdString(first.string() + "; " + second.string()));
    vm.Scan()->Analyse();
    m_services.Settle();
    EXPECT_TRUE(vm.Notices()->HasCopies());
    EXPECT_EQ(vm.Frames()->AllRows().size(), 1U) << "the copy is left out";
}

// Small light frames in a folder of the test's own, read with their headers only.
class MainViewModelScanReactionsTest : public MainViewModelReactionsTest {
protected:
    fs::path Lights(int count) {
        const fs::path folder = m_folders.Root() / "lights";
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            testing::WriteSmallLight(folder / ("light_" + std::to_string(i) + ".fits"), 60 + i);
        }
        return folder;
    }

    // Scans to the end without clearing first, so a second call meets the rows of the first. The
    // test of vanished files relies on that.
    void ScanFolder(const fs::path& folder) {
        m_viewModel.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
        m_viewModel.Scan()->Analyse();
        m_services.Settle();
    }
};

TEST_F(MainViewModelScanReactionsTest, AScanAgainRemovesTheRowsOfVanishedFilesAndKeepsTheRest) {
    const fs::path folder = Lights(3);
    ScanFolder(folder);
    ASSERT_EQ(m_viewModel.Frames()->AllRows().size(), 3U);
    // Three rows less the removed file leaves two. Neither of those is new, so the message reports
    // both the removal and that the rest had been scanned before.
    fs::remove(folder / "light_1.fits");
    ScanFolder(folder);
    EXPECT_EQ(m_viewModel.Frames()->AllRows().size(), 2U);
    EXPECT_EQ(m_viewModel.Frames()->FrameCount(), 2);
    EXPECT_EQ(m_viewModel.StatusBar()->Status(),
              "Removed 1 frame no longer on disk. Already scanned - all 2 frames are in the "
              "results. Clear to scan afresh.");
}

TEST_F(MainViewModelScanReactionsTest, AfterAScanWithoutRejectedFramesTheFirstShownFrameIsSelected) {
    // None of these frames is rejected, so no rejected frame claims the selection and it falls to
    // the first row on show.
    ScanFolder(Lights(3));
    ASSERT_FALSE(m_viewModel.Frames()->ShownRows().Items().empty());
    EXPECT_EQ(m_viewModel.Frames()->SelectedRow(), m_viewModel.Frames()->ShownRows().Items().front());
}

TEST_F(MainViewModelScanReactionsTest, ARegradeNamesTheChosenProfileOnTheScanCard) {
    auto& vm = m_viewModel;
    ScanFolder(Lights(2));
    QString other;
    for (const QString& name : vm.Screening()->ProfileNames()) {
        // Takes a profile that differs from the current one, or the choice would be no change.
        // "Custom" is passed over because it is the name shown once a setting has been altered by
        // hand.
        if (name != vm.Screening()->ProfileName() && name != "Custom") {
            other = name;
        }
    }
    ASSERT_FALSE(other.isEmpty());
    vm.Screening()->SelectProfile(other);
    // Read before Settle, while the regrade is still pending; afterwards the scan card is no
    // longer busy.
    EXPECT_TRUE(vm.Scan()->IsRejudging());
    EXPECT_EQ(vm.Scan()->ScanHeadline(), "Applying " + other + " screening to 2 frames");
    m_services.Settle();
    EXPECT_FALSE(vm.Scan()->IsBusy());
    // Compares the 21 characters before the time taken, which differs from run to run.
    EXPECT_EQ(vm.StatusBar()->Status().left(21), "Screening applied in ");
}

TEST_F(MainViewModelReactionsTest, TheRailsNodeNarrowsTheListAndReplacesTheSummarysPick) {
    auto& vm = m_viewModel;
    auto& rail = *vm.Rail();
    // The expected list, in insertion order. The names are inserted in path order, so it can be
    // compared directly with the rows on show.
    std::vector<FrameRow*> m31;
    for (const char* name : {"m31a.fits", "m31b.fits", "m42.fits"}) {
        FrameResult record;
        record.Path = (m_dir / name).string();
        record.ImageType = "Light Frame";
        record.Object = std::string(name).starts_with("m31") ? "M31" : "M42";
        // The three records share one time, so the object is what parts them into M31 and M42.
        record.DateObs = "2024-03-09T23:30:00";
        FrameRow* row = vm.Frames()->InsertRow(std::move(record));
        if (row->Result().Object == "M31") {
            m31.push_back(row);
        }
    }
    // The rail is filled by hand from the inserted rows and then set to group by target, since the
    // node looked up below is a target's.
    rail.RebuildTargets();
    rail.RebuildSessions();
    rail.SetRailByTarget(true);
    ASSERT_EQ(vm.Frames()->ShownRows().Count(), 3);

    // Narrows the list to one frame first, 3 rows to 1, so that the rail's choice has a pick to
    // replace.
    vm.Frames()->Focus({.Kind = "kept", .Frames = {m31.front()}});
    ASSERT_TRUE(vm.Frames()->HasFocus());
    EXPECT_EQ(vm.Frames()->ShownRows().Count(), 1);
    QSignalSpy sessionMove(vm.Move(), &MovePanel::SessionMoveChanged);
    // The lookup has to succeed before the rest means anything. The node brings in both M31
    // frames, not just the one that had been picked, which shows that the two filters are not
    // combined.
    ASSERT_TRUE(rail.SelectSessionByKey("t:M31"));
    EXPECT_FALSE(vm.Frames()->HasFocus()) << "the node replaces the pick";
    EXPECT_EQ(vm.Frames()->ShownRows().Items(), m31);
    EXPECT_TRUE(vm.Move()->HasSessionMove());
    EXPECT_GE(sessionMove.count(), 1);

    rail.RebuildSessions(); // new session objects under the same node
    EXPECT_EQ(vm.Frames()->ShownRows().Items(), m31) << "the list is filtered by the new node";
    // With no node chosen the list is whole again at 3 rows, and there is no single session left
    // to offer a move for.
    rail.ShowAllSessions();
    EXPECT_EQ(vm.Frames()->ShownRows().Count(), 3);
    EXPECT_FALSE(vm.Move()->HasSessionMove());
}

} // namespace
} // namespace halvorn::app
