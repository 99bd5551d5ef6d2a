/*
 * Steps a folder scan through its stages by hand and checks rows, counters and status texts at
 * each one. Analyse queues a listing; its continuation on the UI thread starts the measuring and a
 * drain timer, and each timer tick turns finished frames into rows. RunBackground, RunPosted and
 * Advance move one stage each, while Settle runs everything to the end. Stopping, regrading,
 * scanning again, header-only reading and a database that refuses writes are tried against that
 * order.
 */
#include "viewmodels/owner/MainViewModel.h"

#include "ViewModelFixture.h"
#include "support/SmallLight.h"
#include "workflow/FolderScan.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The scan run driven by hand: listing, measuring, drain ticks and continuations each move when the test says.
class MainViewModelScanTest : public ViewModelFixture {
protected:
    // Starts the scan and runs the listing and the measuring, leaving the finished frames queued.
    void MeasureWithoutDraining(const fs::path& folder) {
        m_viewModel.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
        m_viewModel.Scan()->Analyse();
        m_services.RunBackground(); // listing
        // The listing must have left exactly one continuation waiting. A failed ASSERT returns
        // from this helper alone, and the calling test goes on.
        ASSERT_EQ(m_services.PendingPosts(), 1U);
        m_services.RunPosted(); // the listing's continuation starts the drain timer and the measuring
        // The clock is not moved, so the timer cannot tick and the finished frames stay in the
        // queue. That is what lets the tests look at each drain by itself.
        m_services.RunBackground();
    }
};

TEST_F(MainViewModelScanTest, SixHundredFinishedFramesBecomeRowsInTicksOf250_250_100) {
    MeasureWithoutDraining(UnreadableFrames(600));
    auto& vm = m_viewModel;
    EXPECT_TRUE(vm.Scan()->IsRunning());
    // Measuring has finished, yet no row exists: rows are made by the drain ticks only.
    EXPECT_TRUE(vm.Frames()->AllRows().empty());
    m_services.Advance(120ms);
    EXPECT_EQ(vm.Frames()->AllRows().size(), 250U);
    EXPECT_EQ(vm.Frames()->FrameCount(), 250);
    EXPECT_TRUE(vm.Frames()->HasResults());
    m_services.Advance(120ms);
    EXPECT_EQ(vm.Frames()->AllRows().size(), 500U);
    m_services.Advance(120ms);
    EXPECT_EQ(vm.Frames()->AllRows().size(), 600U);
    // 600 frames at no more than 250 a tick take three ticks: 250, 250 and 100. The cap bounds the
    // work done on the UI thread in one go.
    EXPECT_EQ(vm.ScanRuns().Counters().DrainTicks, 3);
    EXPECT_EQ(vm.ScanRuns().Counters().MaxRowsPerTick, 250);
    // The first tick started a session pass; the later ones found it still running.
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 1);

    m_services.Settle();
    EXPECT_FALSE(vm.Scan()->IsRunning());
    EXPECT_EQ(vm.StatusBar()->Status(), "Read 0 light frames · 600 unreadable.")
        << "an unreadable file is no light frame";
    EXPECT_EQ(vm.ScanRuns().Counters().FilesRead, 600);
}

TEST_F(MainViewModelScanTest, ACancelledRunKeepsItsRowsAndTheNextRunItsOwnCounts) {
    MeasureWithoutDraining(UnreadableFrames(300));
    auto& vm = m_viewModel;
    m_services.Advance(120ms);
    ASSERT_EQ(vm.Frames()->AllRows().size(), 250U);
    // At this point 250 frames are rows and 50 wait in the queue. The message counts both, 300,
    // because the queued ones are kept as well.
    vm.Scan()->Cancel();
    EXPECT_TRUE(vm.Scan()->IsCancelling());
    EXPECT_EQ(vm.StatusBar()->Status(), "Stopping - keeping the 300 frames scanned so far…");
    m_services.Settle();
    EXPECT_FALSE(vm.Scan()->IsRunning());
    EXPECT_FALSE(vm.Scan()->IsCancelling());
    // The frames queued before the stop still became rows.
    EXPECT_EQ(vm.Frames()->AllRows().size(), 300U);
    // The 22 characters end with the first digit of the count; the rest of the text is not
    // compared.
    EXPECT_EQ(vm.StatusBar()->Status().left(22), "Cancelled - kept the 3");

    // Failed frames are read again by the next run, which counts only its own.
    vm.ScanRuns().ResetCounters();
    // The results are not cleared first. The 300 files are read once more and meet their own rows,
    // so FilesRead is 300 again while the list does not grow to 600.
    vm.Scan()->Analyse();
    m_services.Settle();
    EXPECT_EQ(vm.ScanRuns().Counters().FilesRead, 300);
    EXPECT_EQ(vm.Frames()->AllRows().size(), 300U);
}

TEST_F(MainViewModelScanTest, CancellingWhileListingScansNothing) {
    auto& vm = m_viewModel;
    vm.Scan()->SetFolderPath(QString::fromStdString(UnreadableFrames(3).string()));
    vm.Scan()->Analyse();
    // The listing is queued but has not run, so this cancel reaches the scan at its earliest
    // stage.
    EXPECT_TRUE(vm.Scan()->IsListing());
    vm.Scan()->Cancel();
    EXPECT_EQ(vm.Scan()->ScanHeadline(), "Stopping…");
    m_services.Settle();
    EXPECT_FALSE(vm.Scan()->IsRunning());
    EXPECT_EQ(vm.StatusBar()->Status(), "Cancelled while looking for frames - nothing was scanned.");
    EXPECT_TRUE(vm.Frames()->AllRows().empty());
}

TEST_F(MainViewModelScanTest, AStopAskedForAfterTheListingEndedStillStopsBeforeMeasuring) {
    auto& vm = m_viewModel;
    vm.Scan()->SetFolderPath(QString::fromStdString(UnreadableFrames(3).string()));
    vm.Scan()->Analyse();
    m_services.RunBackground(); // the listing ends; its result waits for the UI thread
    // The listing can no longer be interrupted here, so the stop has to be noticed by its
    // continuation before it starts any measuring. The outcome is the same as for a cancel during
    // the listing.
    vm.Scan()->Cancel();
    m_services.Settle();
    EXPECT_FALSE(vm.Scan()->IsRunning());
    EXPECT_EQ(vm.StatusBar()->Status(), "Cancelled while looking for frames - nothing was scanned.");
    EXPECT_TRUE(vm.Frames()->AllRows().empty());
}

TEST_F(MainViewModelScanTest, ChangesDuringARegradeFoldIntoOneRepeatAndOnePublication) {
    auto& vm = m_viewModel;
    vm.Scan()->SetFolderPath(QString::fromStdString(UnreadableFrames(2).string()));
    vm.Scan()->Analyse();
    m_services.Settle();
    // Clears the counts of the first scan, so the numbers below belong to the regrade alone.
    vm.ScanRuns().ResetCounters();
    // The first change starts a pass. The next two, 31 and 32, arrive while it is pending and
    // together ask for one repeat: two passes started, and only the second is published, as the
    // first was out of date by then.
    vm.Screening()->SetMinAltitude(30);
    EXPECT_TRUE(vm.Scan()->IsRejudging());
    EXPECT_EQ(vm.Screening()->ProfileName(), "Custom");
    vm.Screening()->SetMinAltitude(31);
    vm.Screening()->SetMinAltitude(32);
    m_services.Settle();
    EXPECT_FALSE(vm.Scan()->IsRejudging());
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 2);
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesPublished, 1);
    EXPECT_EQ(vm.StatusBar()->Status().left(21), "Screening applied in ");
}

TEST_F(MainViewModelScanTest, AScanAskedForDuringARegradeStartsWhenItHasPublished) {
    auto& vm = m_viewModel;
    FrameResult measured;
    measured.Path = (m_folders.Root() / "earlier.fits").string();
    measured.ImageType = "Light Frame";
    measured.Measured = true;
    measured.NStars = 40;
    std::ofstream(measured.Path) << "x"; // still on disk, so the scan keeps its row
    vm.Frames()->InsertRow(measured);
    vm.Scan()->SetFolderPath(QString::fromStdString(UnreadableFrames(2).string()));
    vm.Screening()->SetMinAltitude(30);
    ASSERT_TRUE(vm.Scan()->IsRejudging());
    // The scan is asked for while the regrade is pending, so it waits: IsRunning stays false until
    // the regrade has published, and Settle then carries out both.
    vm.Scan()->Analyse();
    EXPECT_FALSE(vm.Scan()->IsRunning());
    m_services.Settle();
    EXPECT_FALSE(vm.Scan()->IsRejudging());
    EXPECT_FALSE(vm.Scan()->IsRunning());
    // One row inserted by hand and two unreadable files make 3. The status keeps them apart: 1
    // light frame, 2 unreadable.
    EXPECT_EQ(vm.Frames()->FrameCount(), 3);
    EXPECT_EQ(vm.StatusBar()->Status(), "Added 2 frames - now 1 light frame · 2 unreadable.");
}

TEST_F(MainViewModelScanTest, AScanOfMeasuredFramesOffersTheNextStepsUntilAViewIsChosen) {
    auto& vm = m_viewModel;
    const fs::path folder = m_folders.Root() / "lights";
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
        testing::WriteSmallLight(folder / ("light_000" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i));
    }
    // The next steps are offered here after a scan with metrics on, which gives the frames the
    // verdicts that the text counts.
    vm.Scan()->SetCalculateMetrics(true);
    vm.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
    vm.Scan()->Analyse();
    m_services.Settle();
    EXPECT_TRUE(vm.Notices()->NextStepsVisible());
    EXPECT_TRUE(vm.Notices()->ViewsPulse());
    // The expected text is built from the list's own counts, so the test does not depend on how
    // the synthetic frames happen to be graded.
    EXPECT_EQ(
        vm.Notices()->NextStepsText(),
        QString("Scan finished: %1 good, %2 rejected.").arg(vm.Frames()->GoodCount()).arg(vm.Frames()->BadCount()));
    vm.Notices()->OpenNextStep("grid");
    EXPECT_TRUE(vm.Frames()->IsGridView());
    EXPECT_FALSE(vm.Notices()->NextStepsVisible());
    EXPECT_FALSE(vm.Notices()->ViewsPulse());
    vm.Notices()->HideNextStepsForGood();
    // Hiding the bar for good is written to the settings, unlike the hiding that comes with
    // choosing a view.
    EXPECT_FALSE(m_settings.ShowNextSteps);
}

// Metrics off reads the headers alone: no frame is measured or graded, and turning Metrics on measures the same
// frames, whose stored header-only records are not taken for measurements.
TEST_F(MainViewModelScanTest, MetricsOffReadsHeadersOnlyAndGivesNoVerdict) {
    auto& vm = m_viewModel;
    const fs::path folder = m_folders.Root() / "lights";
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
        testing::WriteSmallLight(folder / ("light_000" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i));
    }
    vm.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
    // Clears the list before scanning, so the second call starts from no rows but with the stored
    // records of the first still in the database. An ASSERT in here leaves only the lambda.
    const auto scan = [&](bool metrics) {
        vm.Scan()->SetCalculateMetrics(metrics);
        vm.Scan()->ClearScan();
        vm.Scan()->Analyse();
        m_services.Settle();
        // Gives the drain timer one more tick after the run has settled, and the second Settle
        // finishes whatever that tick starts.
        m_services.Advance(120ms);
        m_services.Settle();
        ASSERT_EQ(vm.Frames()->FrameCount(), 3) << vm.StatusBar()->Status().toStdString();
    };

    scan(false);
    for (const FrameRow* row : vm.Frames()->AllRows()) {
        EXPECT_FALSE(row->Result().Measured) << row->Result().Path;
        EXPECT_EQ(row->Result().Verdict, "unknown") << row->Result().Path;
        EXPECT_EQ(row->Result().MedianFwhm, 0.0) << row->Result().Path;
    }
    // Frames with the verdict "unknown" count as neither good nor bad, so the sum is 0 here and 3
    // once the frames have been measured.
    EXPECT_EQ(vm.Frames()->GoodCount() + vm.Frames()->BadCount(), 0);

    scan(true);
    for (const FrameRow* row : vm.Frames()->AllRows()) {
        EXPECT_TRUE(row->Result().Measured) << row->Result().Path;
        EXPECT_NE(row->Result().Verdict, "unknown") << row->Result().Path;
    }
    EXPECT_EQ(vm.Frames()->GoodCount() + vm.Frames()->BadCount(), 3);
}

TEST_F(MainViewModelScanTest, AScanDatabaseThatRefusesChangesIsSaidOnceAndTheScanGoesOn) {
    auto& vm = m_viewModel;
    const fs::path folder = m_folders.Root() / "lights";
    fs::create_directories(folder);
    const auto light = [&](int i) { return folder / ("light_000" + std::to_string(i) + ".fits"); };
    for (int i = 0; i < 4; ++i) {
        testing::WriteSmallLight(light(i), static_cast<std::uint64_t>(i));
    }
    vm.Scan()->SetCalculateMetrics(true);
    vm.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
    const auto scan = [&] {
        vm.Scan()->ClearScan();
        vm.Scan()->Analyse();
        m_services.Settle();
        m_services.Advance(120ms);
        m_services.Settle();
    };
    scan(); // four frames stored
    // One stored frame's file is gone and one new frame came; the database stays readable and refuses every
    // change, as a full disk makes it do.
    fs::remove(light(3));
    // The folder now holds frames 0, 1, 2 and 4: still four, three of them with a stored record
    // and one that has to be read.
    testing::WriteSmallLight(light(4), 4);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ScanCache::DefaultPath().c_str(), &db), SQLITE_OK);
    // Waits up to 5000 ms for a lock held by another connection before giving up, so the triggers
    // do not fail on a database that is briefly busy.
    sqlite3_busy_timeout(db, 5000);
    for (const char* change : {"INSERT", "UPDATE", "DELETE"}) {
        // The triggers stop changes to the frames table and leave reading alone. They can be
        // created only because the first scan has already made that table.
        const std::string trigger = std::string("CREATE TRIGGER refuse_") + change + " BEFORE " + change +
                                    " ON frames BEGIN SELECT RAISE(ABORT, 'no room on the test disk'); END;";
        ASSERT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
    QStringList said;
    // The complaint is caught as it passes, since the scan's closing summary replaces it on the
    // status line and reading Status at the end would miss it.
    QObject::connect(vm.StatusBar(), &StatusBarPanel::StatusChanged, [&] {
        if (vm.StatusBar()->Status().startsWith("The scan database cannot be written: ")) {
            said.push_back(vm.StatusBar()->Status());
        }
    });
    for (int again = 0; again < 2; ++again) {
        scan();
        EXPECT_FALSE(vm.Scan()->IsRunning());
        EXPECT_EQ(vm.Frames()->FrameCount(), 4);
        // The second round reports the same numbers as the first: frame 4 could not be stored, so
        // it is read again, while the three older records still serve.
        EXPECT_EQ(vm.StatusBar()->Status().toStdString(), "Analysed 4 light frames · 1 read, 3 stored.");
    }
    EXPECT_EQ(said.size(), 2); // once a scan
}

TEST_F(MainViewModelScanTest, ARecentScanIsListedOpenedAgainAndForgotten) {
    auto& vm = m_viewModel;
    const fs::path folder = UnreadableFrames(2);
    vm.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
    vm.Scan()->SetScanSubfolders(false);
    vm.Scan()->Analyse();
    m_services.Settle();
    ASSERT_EQ(vm.Start()->RecentFolders().size(), 1);
    const QVariantMap entry = vm.Start()->RecentFolders().front().toMap();
    EXPECT_EQ(entry.value("Path").toString().toStdString(), folder.string());
    EXPECT_EQ(entry.value("Subfolders").toBool(), false);

    // Path and subfolder setting are both changed, so the checks after OpenRecent show that it
    // brings back both from the entry.
    vm.Scan()->SetFolderPath("/elsewhere");
    vm.Scan()->SetScanSubfolders(true);
    vm.Start()->OpenRecent(0); // the same folders, scanned again
    EXPECT_EQ(vm.Scan()->FolderPath().toStdString(), folder.string());
    EXPECT_FALSE(vm.Scan()->ScanSubfolders());
    EXPECT_TRUE(vm.Scan()->IsRunning());
    m_services.Settle();

    fs::remove_all(folder);
    // With the folder gone, opening the entry starts no scan and reports an error that names the
    // path.
    vm.Start()->OpenRecent(0);
    EXPECT_FALSE(vm.Scan()->IsRunning());
    EXPECT_TRUE(vm.StatusBar()->IsError());
    EXPECT_EQ(vm.StatusBar()->Status().toStdString(),
              "Folder not found: " + folder.string() + " - is the drive connected?");

    // Forgetting has to reach the saved settings too, or the entry would come back from them.
    vm.Start()->ForgetRecent(0);
    EXPECT_TRUE(vm.Start()->RecentFolders().isEmpty());
    EXPECT_TRUE(m_settings.RecentFolders.empty());
}

TEST(MainViewModelRejectedSubfolder, OnlyFoldersBelowTheRootCount) {
    // The folder name is matched without regard to case and at any depth below the root. A root
    // that itself bears the name does not count, or scanning such a folder directly would leave
    // out everything in it. An empty name matches nothing.
    EXPECT_TRUE(FolderScan::InRejectedSubfolder("rejected", "/n", "/n/Rejected/a.fits"));
    EXPECT_TRUE(FolderScan::InRejectedSubfolder("rejected", "/n", "/n/M31/rejected/a.fits"));
    EXPECT_FALSE(FolderScan::InRejectedSubfolder("rejected", "/rejected", "/rejected/a.fits"));
    EXPECT_FALSE(FolderScan::InRejectedSubfolder("", "/n", "/n/rejected/a.fits"));
}

TEST_F(MainViewModelScanTest, ARescanKeepsTheSelectedFrameByItsPath) {
    struct Case {
        const char* Name;
        bool RemoveSelected;
        int Expected; // the frame selected after the rescan, by its place in the first scan's list
    };
    for (const Case& c : {Case{"the frame is still there", false, 2}, Case{"the frame is gone", true, 0}}) {
        SCOPED_TRACE(c.Name);
        auto& vm = m_viewModel;
        const auto folder = UnreadableFrames(4);
        vm.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
        vm.Scan()->Analyse();
        m_services.Settle();
        const auto& shown = vm.Frames()->ShownRows().Items();
        ASSERT_EQ(shown.size(), 4u);
        std::vector<std::string> paths;
        for (const FrameRow* row : shown) {
            // Copied out as text, so the comparison after the rescan does not rest on row pointers
            // taken before it.
            paths.push_back(row->Result().Path);
        }
        vm.Frames()->SetSelectedRow(shown[2]);
        if (c.RemoveSelected) {
            std::filesystem::remove(paths[2]);
            // The list of paths is kept in step with the disk. With the third frame removed, the
            // selection is expected to fall to the first one, index 0, which the erasure does not
            // shift.
            paths.erase(paths.begin() + 2);
        }
        // Scans the same folder again without a new path being set; the selection is then judged
        // by file path, not by which row object holds it.
        vm.Scan()->Rescan();
        m_services.Settle();
        ASSERT_NE(vm.Frames()->SelectedRow(), nullptr);
        EXPECT_EQ(vm.Frames()->SelectedRow()->Result().Path, paths[static_cast<std::size_t>(c.Expected)]);
    }
}

} // namespace
} // namespace halvorn::app
