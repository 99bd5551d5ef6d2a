/*
 * Checks the rail: how frames are grouped into sessions and targets, how a selected node narrows
 * the frame list, and what survives a rebuild. Frames are inserted as ready-made results, then
 * targets, sessions and verdicts are worked out in that order as after a scan. Nodes are known by
 * key, "d:" for a folder and "s:" for a session, and the keys let selection and folding carry over
 * when the nodes themselves are replaced. A second fixture gives the view model a project list it
 * can change or make fail.
 */
#include "viewmodels/common/VerdictRows.h"
#include "viewmodels/owner/MainViewModel.h"

#include "ViewModelFixture.h"
#include "settings/AppSettings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// A measured light frame of a target, filter and time; trailed ones grade rejected by themselves.
FrameResult Light(const std::string& path, const std::string& object, const std::string& filter,
                  const std::string& dateObs, bool trailed = false) {
    FrameResult result;
    // The path is just a name, with no file written to it. Its folder still matters, as it places
    // the session in the rail: /d/M42/c1.fits goes under the node "d:/M42".
    result.Path = path;
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.NStars = 60;
    result.NShapeStars = 50;
    result.MedianFwhm = 3;
    result.CoherentEllip = trailed ? 0.5 : 0.02;
    result.Object = object;
    result.Filter = filter;
    result.ExpTime = "300";
    result.DateObs = dateObs;
    return result;
}

// Lists the keys in the order of AllNodes. With expandedOnly a session leaf counts as well when
// its flag is set, so a fully open rail yields as many keys as it has nodes.
std::vector<std::string> Keys(const RailModel& rail, bool expandedOnly = false) {
    std::vector<std::string> keys;
    for (const RailNode* node : rail.AllNodes()) {
        if (!expandedOnly || node->IsExpanded()) {
            keys.push_back(node->Key().toStdString());
        }
    }
    return keys;
}

// Gives for each row the size of the session it belongs to, in row order: a session of one and a
// session of two read as 1, 2, 2.
std::vector<int> SessionSizes(const MainViewModel& vm) {
    std::vector<int> sizes;
    for (const FrameRow* row : vm.Frames()->AllRows()) {
        sizes.push_back(row->Result().SessionSize);
    }
    return sizes;
}

class MainViewModelRailTest : public ViewModelFixture {
protected:
    // The rows arrive and are graded and grouped as at the end of a scan.
    void Scan(const std::vector<FrameResult>& frames) {
        // The frames are added to those already listed, so a second call extends the list unless
        // the results were cleared in between.
        for (const auto& frame : frames) {
            m_viewModel.Frames()->InsertRow(frame);
        }
        // Targets come before sessions because sessions are grouped by the corrected target name;
        // the verdicts follow, and Settle lets the work they start finish.
        m_viewModel.Rail()->RebuildTargets();
        m_viewModel.Rail()->RebuildSessions();
        m_viewModel.ScanRuns().Rejudge();
        m_services.Settle();
    }

    // Two nights of M31 in Ha, one of M42 in L with a trailed frame, in two folders.
    void ScanTwoTargets() {
        // A night runs past midnight: 23:30 on the 9th and 01:30 on the 10th belong together under
        // 2024-03-09, while 13:00 on the 10th already counts to the next night. That makes three
        // sessions of two, one and two frames.
        Scan({Light("/d/M31/a1.fits", "M31", "Ha", "2024-03-09T23:30:00"),
              Light("/d/M31/a2.fits", "M31", "Ha", "2024-03-10T01:30:00"),
              Light("/d/M31/b1.fits", "M31", "Ha", "2024-03-10T13:00:00"),
              Light("/d/M42/c1.fits", "M42", "L", "2024-03-09T22:00:00"),
              Light("/d/M42/c2.fits", "M42", "L", "2024-03-09T22:10:00", true)});
    }

    // Watches the rail's model throughout each test of this fixture and aborts the run when its
    // signals and its rows disagree, so even a test that does not look at the tree checks its
    // structure.
    QAbstractItemModelTester m_tester{m_viewModel.Rail()->RailItems(),
                                      QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(MainViewModelRailTest, FramesOfOneNightShareASessionAndTheRailNarrowsTheList) {
    ScanTwoTargets();
    auto& vm = m_viewModel;
    ASSERT_EQ(vm.Rail()->Sessions().size(), 3u);
    EXPECT_EQ(vm.Rail()->Sessions()[0]->Label(), "M31 · Ha · 2024-03-09");
    EXPECT_EQ(vm.Rail()->Sessions()[0]->FrameCount(), 2);
    EXPECT_EQ(vm.Rail()->Sessions()[1]->Label(), "M31 · Ha · 2024-03-10");
    // The part of the path shared by both folders is left out of the key, giving "d:/M31" for
    // /d/M31.
    EXPECT_EQ(Keys(*vm.Rail()->RailItems()).front(), "d:/M31");
    EXPECT_TRUE(vm.Rail()->ShowRail());
    for (const RailNode* node : vm.Rail()->RailItems()->AllNodes()) {
        // Session leaves wear their filter's colour; headings none.
        EXPECT_EQ(node->HasFilterColour(), node->Kind() == RailNodeKind::Session) << node->Key().toStdString();
    }

    ASSERT_TRUE(vm.Rail()->SelectSessionByKey("d:/M42"));
    EXPECT_EQ(vm.Frames()->ShownRows().Count(), 2);
    EXPECT_EQ(vm.Frames()->ResultSummary(), "2 frames");
    // The verdict filter works within the selected node, so the summary counts against that node's
    // two frames and not against all five.
    vm.Frames()->SetFilter("bad");
    EXPECT_EQ(vm.Frames()->ResultSummary(), "1 of 2 shown");
    vm.Frames()->SetFilter("all");
    vm.Rail()->ShowAllSessions();
    EXPECT_EQ(vm.Frames()->ResultSummary(), "5 frames");
}

TEST_F(MainViewModelRailTest, TheRailHasAPlaceWithSessionsInAFrameViewOutsideViewerMode) {
    auto& vm = m_viewModel;
    auto& rail = *vm.Rail();
    EXPECT_FALSE(rail.ShowRail()) << "no sessions yet";
    ScanTwoTargets();
    EXPECT_TRUE(rail.ShowRail());
    using View = MainViewModel::ViewMode;
    // In these views neither the full rail nor its folded strip may show, although there are
    // sessions.
    for (const View view : {View::Summary, View::Mosaics, View::Annotate, View::Stacks, View::Projects}) {
        vm.Frames()->SetViewMode(view);
        EXPECT_FALSE(rail.ShowRail() || rail.ShowRailStrip()) << static_cast<int>(view);
    }
    for (const View view : {View::Single, View::Grid, View::Table, View::Report}) {
        vm.Frames()->SetViewMode(view);
        EXPECT_TRUE(rail.ShowRail()) << static_cast<int>(view);
    }
    // Folding swaps the rail for the strip. Viewer mode hides the strip too, but the fold is
    // remembered and the strip returns afterwards.
    rail.ToggleRail();
    EXPECT_TRUE(rail.ShowRailStrip());
    vm.Frames()->SetViewerMode(true);
    EXPECT_FALSE(rail.ShowRailStrip()) << "viewer mode has no rail";
    vm.Frames()->SetViewerMode(false);
    EXPECT_TRUE(rail.ShowRailStrip());
}

TEST_F(MainViewModelRailTest, CountsFollowAVerdictAndTheBadFilterDropsSessionsWithoutRejectedFrames) {
    ScanTwoTargets();
    auto& vm = m_viewModel;
    const RailNode* m42 = vm.Rail()->RailItems()->TopLevel()[1];
    EXPECT_EQ(m42->Counts(), "2 frames · 1 good · 1 rejected");
    vm.Frames()->SetManualVerdict(vm.Frames()->RowOf("/d/M42/c1.fits"), "bad");
    m_services.Settle();
    // The node is looked up again and not read through m42, since a rebuild of the rail can
    // replace its nodes.
    EXPECT_EQ(vm.Rail()->RailItems()->TopLevel()[1]->Counts(), "2 frames · 0 good · 2 rejected");

    ASSERT_TRUE(vm.Rail()->SelectSessionByKey("d:/M42"));
    // These counts belong to the selected node, where no good frame is left, while the whole list
    // still has its three good M31 frames.
    EXPECT_EQ(vm.Rail()->SessionCount("bad"), 2);
    EXPECT_EQ(vm.Rail()->SessionFramesFor("good").size(), 0u);
    EXPECT_EQ(VerdictRows::Of(vm.Frames()->AllRows(), "good").size(), 3u);
    vm.Rail()->ShowAllSessions();
    // With no node selected the session count is 0, although the list holds two rejected frames.
    EXPECT_EQ(vm.Rail()->SessionCount("bad"), 0);
    vm.Frames()->SetFilter("bad");
    // One session left: its folder is the tree's root, so it stands alone.
    EXPECT_EQ(Keys(*vm.Rail()->RailItems()),
              (std::vector<std::string>{"s:" + vm.Rail()->Sessions()[2]->Key().toStdString()}));
    EXPECT_EQ(vm.Frames()->ResultSummary(), "2 of 5 shown");
}

// A list emptied by its filter gives "0 of 1 shown", which tells it apart from a list with no
// frames.
TEST_F(MainViewModelRailTest, AFilterThatHidesEveryFrameSaysSo) {
    Scan({Light("/d/a.fits", "M31", "Ha", "2024-03-09T23:30:00")});
    m_viewModel.Frames()->SetNameFilter("nothing like it");
    EXPECT_EQ(m_viewModel.Frames()->ResultSummary(), "0 of 1 shown");
}

TEST_F(MainViewModelRailTest, AFreshRailOfMoreThanThirtyNodesOpensOnlyItsTopLevelUnlessSearching) {
    // By target: ten targets of two filters are 30 nodes; a third filter of one target makes 31.
    std::vector<FrameResult> frames;
    for (int target = 0; target < 10; ++target) {
        // Each target is one heading with two session leaves under it, so ten targets make 10 * 3
        // = 30 nodes, the largest rail that still opens in full.
        for (const char* filter : {"Ha", "OIII"}) {
            const std::string name = "NGC " + std::to_string(target + 1);
            frames.push_back(Light("/d/" + name + filter + ".fits", name, filter, "2024-03-09T23:30:00"));
        }
    }
    Scan(frames);
    auto& vm = m_viewModel;
    vm.Rail()->SetRailByTarget(true);
    ASSERT_EQ(vm.Rail()->RailItems()->AllNodes().size(), 30u);
    EXPECT_EQ(Keys(*vm.Rail()->RailItems(), true).size(), 30u);

    // One more session takes the rail to 31 nodes. Built afresh, it has just its ten targets open.
    Scan({Light("/d/sii.fits", "NGC 1", "SII", "2024-03-09T23:30:00")});
    vm.Rail()->BuildRail(true);
    ASSERT_EQ(vm.Rail()->RailItems()->AllNodes().size(), 31u);
    EXPECT_EQ(Keys(*vm.Rail()->RailItems(), true).size(), 10u);
    // Every target matches "ngc", so the search hides nothing and opens all 31 nodes, whatever
    // their number. The 200 ms let the delayed search run.
    vm.Rail()->SetRailSearch("ngc");
    m_services.Advance(std::chrono::milliseconds(200));
    EXPECT_EQ(Keys(*vm.Rail()->RailItems(), true).size(), 31u);
}

TEST_F(MainViewModelRailTest, FoldingAndSelectionSurviveARebuild) {
    ScanTwoTargets();
    auto& vm = m_viewModel;
    // The key is copied as a string because the rebuild may replace the node it came from. This is
    // the M31 session of the second night, with a single frame.
    const std::string m31Night = "s:" + vm.Rail()->Sessions()[1]->Key().toStdString();
    ASSERT_TRUE(vm.Rail()->SelectSessionByKey(QString::fromStdString(m31Night)));
    vm.Rail()->RailItems()->TopLevel()[1]->SetIsExpanded(false); // d:/M42 folded
    vm.Rail()->RebuildSessions();
    EXPECT_EQ(vm.Rail()->SelectedSession()->Key().toStdString(), m31Night);
    EXPECT_FALSE(vm.Rail()->RailItems()->TopLevel()[1]->IsExpanded());
    EXPECT_EQ(vm.Frames()->ShownRows().Count(), 1);
    // The selected session survives a verdict pass and a new layout too.
    vm.Frames()->SetManualVerdict(vm.Frames()->RowOf("/d/M31/b1.fits"), "bad");
    m_services.Settle();
    // A session has the same key under folders and under targets, which is how the selection finds
    // its node again in the other layout.
    vm.Rail()->SetRailByTarget(true);
    EXPECT_EQ(vm.Rail()->SelectedSession()->Key().toStdString(), m31Night);
    EXPECT_EQ(vm.Frames()->ShownRows().Count(), 1);
}

// Flipping a leaf must send one dataChanged for that leaf's own index, child 0 of top-level row 0,
// and name IsExpandedRole as the one role that changed. A wrong index or a missing signal would
// leave a view showing the old state.
TEST_F(MainViewModelRailTest, FoldingANodeTellsTheTreeModelAtItsIndex) {
    ScanTwoTargets();
    RailModel& rail = *m_viewModel.Rail()->RailItems();
    QSignalSpy changed(&rail, &QAbstractItemModel::dataChanged);
    RailNode* leaf = rail.TopLevel()[0]->Children().front();
    leaf->SetIsExpanded(!leaf->IsExpanded());
    ASSERT_EQ(changed.size(), 1);
    const QModelIndex at = changed[0][0].toModelIndex();
    EXPECT_EQ(at, rail.index(0, 0, rail.index(0, 0)));
    EXPECT_EQ(rail.data(at, RailModel::KeyRole).toString(), leaf->Key());
    EXPECT_EQ(rail.data(at, RailModel::IsExpandedRole).toBool(), leaf->IsExpanded());
    EXPECT_EQ(rail.data(at, RailModel::DepthRole).toInt(), 1);
    // The third argument of dataChanged is the list of roles.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{RailModel::IsExpandedRole});
}

TEST_F(MainViewModelRailTest, AClearedListsRailTakesUpItsPlaceWhenItsNodesComeBack) {
    ScanTwoTargets();
    auto& vm = m_viewModel;
    const std::string m42 = "s:" + vm.Rail()->Sessions()[2]->Key().toStdString();
    ASSERT_TRUE(vm.Rail()->SelectSessionByKey(QString::fromStdString(m42)));
    vm.Rail()->RailItems()->TopLevel()[0]->SetIsExpanded(false); // d:/M31 folded
    // The folded state is kept as keys, to be compared with the new nodes once the same frames are
    // listed again.
    const auto expanded = Keys(*vm.Rail()->RailItems(), true);
    vm.ClearResults();
    // Clearing drops the selection at once; the rail's place is remembered apart from it and taken
    // up when a node with that key comes back.
    EXPECT_EQ(vm.Rail()->SelectedSession(), nullptr);
    ScanTwoTargets();
    ASSERT_NE(vm.Rail()->SelectedSession(), nullptr);
    EXPECT_EQ(vm.Rail()->SelectedSession()->Key().toStdString(), m42);
    EXPECT_EQ(Keys(*vm.Rail()->RailItems(), true), expanded);
    EXPECT_EQ(vm.Frames()->ShownRows().Count(), 2);

    // Only the next rail takes it up: another folder's rail starts afresh.
    vm.ClearResults();
    // This rail shares no node with the remembered one and uses up the memory, so the M42 session
    // listed after it is not selected although it was selected before.
    Scan({Light("/e/x.fits", "M1", "L", "2024-03-09T23:30:00")});
    Scan({Light("/d/M42/c1.fits", "M42", "L", "2024-03-09T22:00:00")});
    EXPECT_EQ(vm.Rail()->SelectedSession(), nullptr);
}

TEST_F(MainViewModelRailTest, TheSearchWaitsForTheLastKeyAndMatchesEveryWord) {
    ScanTwoTargets();
    auto& vm = m_viewModel;
    // The node's address serves as a mark: while it stays the same, the tree has not been rebuilt.
    const RailNode* before = vm.Rail()->RailItems()->TopLevel().front();
    vm.Rail()->SetRailSearch("l");
    m_services.Advance(std::chrono::milliseconds(100));
    // This second key starts the 200 ms wait again. Had the first one's wait run on, the rail
    // would be rebuilt 100 ms from here, where the test still finds the old node; the rebuild
    // comes 200 ms after this key.
    vm.Rail()->SetRailSearch("l m4");
    m_services.Advance(std::chrono::milliseconds(100));
    EXPECT_EQ(vm.Rail()->RailItems()->TopLevel().front(), before); // not rebuilt yet
    m_services.Advance(std::chrono::milliseconds(100));
    // Both words have to match, in any case of letters: "l" finds the filter and "m4" the target,
    // which leaves the M42 session.
    EXPECT_EQ(Keys(*vm.Rail()->RailItems()),
              (std::vector<std::string>{"s:" + vm.Rail()->Sessions()[2]->Key().toStdString()}));
    // A search of blanks counts as no search, so both folders return.
    vm.Rail()->SetRailSearch("   ");
    m_services.Advance(std::chrono::milliseconds(200));
    EXPECT_EQ(vm.Rail()->RailItems()->Count(), 2);
}

TEST_F(MainViewModelRailTest, ATargetCorrectionJoinsSessionsEverywhereAndHoldsInANewRun) {
    Scan({Light("/d/a.fits", "M 31", "Ha", "2024-03-09T23:30:00"),
          Light("/d/b.fits", "Andromeda", "Ha", "2024-03-09T23:40:00"),
          Light("/d/c.fits", "Andromeda", "Ha", "2024-03-09T23:50:00")});
    auto& vm = m_viewModel;
    ASSERT_EQ(vm.Rail()->Sessions().size(), 2u);
    // The two names are not joined by themselves: "M 31" has one frame and "Andromeda" two.
    EXPECT_EQ(SessionSizes(vm), (std::vector<int>{1, 2, 2}));
    // The name is read from the row because the target name may be a cleaned form of the "M 31" in
    // the frame.
    const QString m31 = vm.Frames()->RowOf("/d/a.fits")->TargetName();

    vm.Rail()->RenameTarget("Andromeda", m31);
    m_services.Settle();
    ASSERT_EQ(vm.Rail()->Sessions().size(), 1u);
    EXPECT_EQ(vm.Rail()->Sessions()[0]->FrameCount(), 3);
    EXPECT_EQ(SessionSizes(vm), (std::vector<int>{3, 3, 3}));
    // The correction is stored under the name found in the frames, so it can be applied to frames
    // that are listed later.
    EXPECT_EQ(m_settings.TargetOverrides.at("Andromeda"), m31.toStdString());

    {
        // A new run reads the same correction.
        MainViewModel again(m_settings, nullptr, m_services.Services(), m_night, {});
        again.Frames()->InsertRow(Light("/d/b.fits", "Andromeda", "Ha", "2024-03-09T23:40:00"));
        EXPECT_EQ(again.Frames()->RowOf("/d/b.fits")->TargetName(), m31);
    }

    // The reset splits the joined session again and takes the entry out of the settings.
    vm.Rail()->ResetTarget("Andromeda");
    m_services.Settle();
    EXPECT_EQ(vm.Rail()->Sessions().size(), 2u);
    EXPECT_EQ(SessionSizes(vm), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(m_settings.TargetOverrides.count("Andromeda"), 0u);
    // A name wiped out in the list of corrections brings the cleaned name back; nothing is stored.
    TargetMapping* andromeda = vm.Rail()->Targets()[0];
    ASSERT_EQ(andromeda->Found(), "Andromeda");
    andromeda->SetCanonical("  ");
    m_services.Settle();
    EXPECT_EQ(andromeda->Canonical(), "Andromeda");
    EXPECT_EQ(vm.Frames()->RowOf("/d/b.fits")->TargetName(), "Andromeda");
    EXPECT_EQ(m_settings.TargetOverrides.count("Andromeda"), 0u);
    // The first call names a target that no frame here has, the second gives a blank name; both
    // throw. A blank typed into the mapping itself, as above, restores the cleaned name instead.
    EXPECT_THROW(vm.Rail()->RenameTarget("M 42", "M42"), std::invalid_argument);
    EXPECT_THROW(vm.Rail()->RenameTarget(m31, "  "), std::invalid_argument);
}

TEST_F(MainViewModelRailTest, TheListSortsByItsKeyAndTheViewerChoiceFallsBackToTheFirst) {
    ScanTwoTargets();
    auto& vm = m_viewModel;
    // The flag turns the order round: without it the rejected frame is last, with it the same
    // frame is first.
    vm.Frames()->SetSort(SortKey::Quality, false);
    EXPECT_EQ(vm.Frames()->ShownRows().Items().back()->Result().Path, "/d/M42/c2.fits"); // the only rejected frame
    vm.Frames()->SetSort(SortKey::Quality, true);
    EXPECT_EQ(vm.Frames()->ShownRows().Items().front()->Result().Path, "/d/M42/c2.fits");
    const int passes = vm.Frames()->FilterPasses();
    // Setting the sort that is already in force must not filter the list again, so the count of
    // passes stays put.
    vm.Frames()->SetSort(SortKey::Quality, true);
    EXPECT_EQ(vm.Frames()->FilterPasses(), passes);

    vm.Frames()->SetViewerMode(true);
    vm.Frames()->SetViewerSortIndex(3);
    const int before = vm.Frames()->FilterPasses();
    // An index of -1, no choice, falls back to entry 0, which sorts by time, and costs a single
    // pass.
    vm.Frames()->SetViewerSortIndex(-1);
    EXPECT_EQ(vm.Frames()->ViewerSortIndex(), 0);
    EXPECT_EQ(vm.Frames()->FilterPasses(), before + 1);
    EXPECT_EQ(vm.Frames()->Sort(), SortKey::Time);
    EXPECT_EQ(vm.Frames()->ActiveSortIndex(), -1);
}

TEST_F(MainViewModelRailTest, ANewRowArrivesInItsSortedPlace) {
    auto& vm = m_viewModel;
    // The sort is set before any row exists, so the order below comes from the insertions alone.
    // With the latest first, b.fits from 23:00 goes behind a.fits from 23:30, and c.fits from
    // 23:45 goes in front of both.
    vm.Frames()->SetSort(SortKey::Time, true);
    vm.Frames()->InsertRow(Light("/d/a.fits", "M31", "Ha", "2024-03-09T23:30:00"));
    vm.Frames()->InsertRow(Light("/d/b.fits", "M31", "Ha", "2024-03-09T23:00:00"));
    vm.Frames()->InsertRow(Light("/d/c.fits", "M31", "Ha", "2024-03-09T23:45:00"));
    std::vector<std::string> paths;
    for (const FrameRow* row : vm.Frames()->ShownRows().Items()) {
        paths.push_back(row->Result().Path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/d/c.fits", "/d/a.fits", "/d/b.fits"}));
}

// The rail over a project list of the test's own, listed as the store would on the pool.
class MainViewModelProjectsTest : public ViewModelFixture {
protected:
    MainViewModel::Startup WithProjects() {
        MainViewModel::Startup startup;
        // The listing captures this and reads the members when it runs, so a test can change the
        // projects or set a failure after the view model is built.
        startup.ListProjects = [this] {
            ++m_listings;
            if (m_failWith) {
                // The exception takes the place of a store that cannot be read; its text reappears
                // on the status line.
                throw std::runtime_error(*m_failWith);
            }
            return m_projects;
        };
        return startup;
    }

    // Name, description and kind are all searched, so the words differ on purpose: "Ha" is in the
    // first description alone and "Mosaic" in the second kind alone.
    std::vector<ProjectListing> m_projects{
        {"M31 Andromeda", "Stack · M31 · Ha", "", "Picture", QDateTime(QDate(2024, 3, 2), QTime(), Qt::UTC)},
        {"Veil", "NGC 6960 (2 panels)", "", "Mosaic", QDateTime(QDate(2024, 3, 1), QTime(), Qt::UTC)}};
    std::optional<std::string> m_failWith;
    int m_listings = 0;
    // Has to stay the last member: its listing function uses the three above, which must be built
    // before it and destroyed after it.
    MainViewModel m_projectsView{m_settings, nullptr, m_services.Services(), m_night, WithProjects()};
};

// Takes the names in card order, so a comparison checks the order as well as the choice of cards.
std::vector<QString> Names(BulkCollection<ProjectCard*>& cards) {
    std::vector<QString> names;
    for (const ProjectCard* card : cards.Items()) {
        names.push_back(card->Name());
    }
    return names;
}

TEST_F(MainViewModelProjectsTest, CardsFollowTheSearchAndTargetNodesNoteTheirProjects) {
    auto& vm = m_projectsView;
    m_services.Settle();
    EXPECT_EQ(Names(vm.Rail()->StartProjects()), (std::vector<QString>{"M31 Andromeda", "Veil"}));
    vm.Rail()->SetRailLayout("projects");
    m_services.Settle();
    EXPECT_EQ(vm.Rail()->RailHint(), "Click a project to open it in the editor; right-click for more.");
    // The words may stand in any order and in different fields. Unlike in the session tests no
    // time is advanced here: the cards are filtered as soon as the search changes.
    vm.Rail()->SetRailSearch("ha m31");
    EXPECT_EQ(Names(vm.Rail()->RailProjects()), (std::vector<QString>{"M31 Andromeda"}));
    vm.Rail()->SetRailSearch("mosaic");
    EXPECT_EQ(Names(vm.Rail()->RailProjects()), (std::vector<QString>{"Veil"}));
    vm.Rail()->SetRailSearch("nothing");
    EXPECT_EQ(vm.Rail()->RailHint(), "No project matches the search.");
    vm.Rail()->SetRailSearch("  ");
    EXPECT_EQ(vm.Rail()->RailProjects().Count(), 2);

    vm.Rail()->SetRailLayout("targets");
    // The frame's "M 31" and the project's "M31" meet despite the space, which gives the target
    // node its note. The frame without an object goes under "No target" and gets none.
    vm.Frames()->InsertRow(Light("/d/a.fits", "M 31", "Ha", "2024-03-09T23:30:00"));
    vm.Frames()->InsertRow(Light("/d/b.fits", "", "Ha", "2024-03-09T23:30:00"));
    vm.Rail()->RebuildTargets();
    vm.Rail()->RebuildSessions();
    const auto& targets = vm.Rail()->RailItems()->TopLevel();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0]->ProjectNote(), "Edited before:\nM31 Andromeda, saved 2 Mar 2024");
    EXPECT_EQ(targets[1]->Label(), "No target");
    EXPECT_EQ(targets[1]->ProjectNote(), "");
}

TEST_F(MainViewModelProjectsTest, AListingAskedForMeanwhileRunsOnceMoreAndAFailureKeepsTheCards) {
    auto& vm = m_projectsView;
    m_services.Settle();
    // One listing has already run for the start of the view model, so the counts below start from
    // 1.
    ASSERT_EQ(m_listings, 1);
    vm.Rail()->RefreshProjectsAsync();
    // The first request starts a listing and this one, made while it is pending, asks for a
    // repeat: 1 + 2 = 3 in all. The repeat ensures that a change made after the first request
    // still reaches the cards.
    vm.Rail()->RefreshProjectsAsync(); // while the first runs: folded into one more
    m_projects.pop_back();
    m_services.Settle();
    EXPECT_EQ(m_listings, 3);
    EXPECT_EQ(Names(vm.Rail()->StartProjects()), (std::vector<QString>{"M31 Andromeda"}));

    // A failed listing reports its reason, leaves the card that was there and ends the loading
    // state, so that the rail does not appear to wait forever.
    m_failWith = "the projects folder is gone";
    vm.Rail()->RefreshProjectsAsync();
    m_services.Settle();
    EXPECT_EQ(vm.StatusBar()->Status(), "Could not read the projects: the projects folder is gone");
    EXPECT_TRUE(vm.StatusBar()->IsError());
    EXPECT_EQ(vm.Rail()->StartProjects().Count(), 1);
    EXPECT_FALSE(vm.Rail()->IsLoadingProjects());
}

} // namespace
} // namespace halvorn::app
