#include "viewmodels/owner/MainViewModel.h"

#include "ViewModelFixture.h"
#include "support/SmallLight.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A measured light of the session "M 42" (one instrument, filter, exposure and night), with stars 3 pixels wide.
FrameResult SessionLight(int index) {
    FrameResult frame;
    frame.Path = "/night/m42/light_" + std::to_string(100 + index) + ".fits";
    frame.ImageType = "Light Frame";
    frame.Object = "M 42";
    frame.Instrument = "Cam";
    frame.Filter = "L";
    frame.ExpTime = "300";
    frame.DateObs = "2026-03-14T22:" + std::to_string(10 + index) + ":00";
    frame.Measured = true;
    frame.NStars = 60;
    frame.MedianFwhm = 3;
    return frame;
}

// Session passes, re-grading and the user's own verdicts, with the services run by hand.
class MainViewModelVerdictsTest : public ViewModelFixture {
protected:
    void InsertSession(int frames) {
        for (int i = 0; i < frames; ++i) {
            m_viewModel.Frames()->InsertRow(SessionLight(i));
        }
        m_viewModel.Frames()->Recount();
    }
};

TEST_F(MainViewModelVerdictsTest, AThresholdChangeGradesEveryFrameByItselfAgain) {
    auto& vm = m_viewModel;
    InsertSession(6);
    ASSERT_EQ(vm.Frames()->GoodCount(), 6);
    vm.Screening()->SetMaxFwhmInPixels(true);
    vm.Screening()->SetMaxFwhm(2); // below every frame's 3 pixels
    m_services.Settle();
    EXPECT_EQ(vm.Frames()->BadCount(), 6);
    const auto& reasons = vm.Frames()->AllRows().front()->Result().Reasons;
    // Graded again from scratch: the same reason once, however many passes ran.
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), reasons.front()), 1);
    vm.Screening()->SetMaxFwhm(0);
    m_services.Settle();
    EXPECT_EQ(vm.Frames()->GoodCount(), 6);
    EXPECT_EQ(vm.StatusBar()->Status().toStdString(), "Screening applied in 0.0s: 6 good (+6), 0 rejected (−6).");
}

TEST_F(MainViewModelVerdictsTest, ADragOverTenValuesGradesOnceWhenItEnds) {
    auto& vm = m_viewModel;
    InsertSession(6);
    vm.ScanRuns().ResetCounters();
    vm.Screening()->BeginThresholdDrag();
    for (int step = 1; step <= 10; ++step) {
        vm.Screening()->SetTrailThreshold(0.15 + 0.01 * step);
    }
    m_services.Settle();
    EXPECT_EQ(vm.Screening()->ProfileName(), "Custom"); // a hand edit, graded later
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 0);
    vm.Screening()->EndThresholdDrag();
    m_services.Settle();
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 1);
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesPublished, 1);
    vm.Screening()->BeginThresholdDrag();
    vm.Screening()->EndThresholdDrag(); // a press that moved nothing grades nothing
    m_services.Settle();
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 1);
}

TEST_F(MainViewModelVerdictsTest, RejectingThreeSelectedFramesGradesTheirSessionAtOnce) {
    auto& vm = m_viewModel;
    InsertSession(6);
    FrameResult other = SessionLight(0);
    other.Path = "/night/m31/light_200.fits";
    other.Object = "M 31";
    vm.Frames()->InsertRow(other);
    const auto rows = vm.Frames()->AllRows();
    std::vector<FrameRow*> chosen(rows.begin() + 1, rows.begin() + 4);
    vm.Frames()->SetSelectedRows(chosen);
    vm.Frames()->SetManualVerdict(chosen[1], "bad");
    EXPECT_EQ(vm.StatusBar()->Status(), "3 frames rejected by you.");
    EXPECT_EQ(vm.Frames()->BadCount(), 3);
    for (const FrameRow* row : chosen) {
        EXPECT_TRUE(row->IsManual());
        EXPECT_EQ(row->Result().Reasons.front(), "rejected by you");
    }
    // Its session was graded at once, on the spot; the other session was not touched.
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesPublished, 1);
    EXPECT_EQ(m_services.PendingJobs(), 0U);
    EXPECT_EQ(vm.Frames()->RowOf("/night/m42/light_100.fits")->Result().SessionSize, 6);
    EXPECT_EQ(vm.Frames()->RowOf("/night/m31/light_200.fits")->Result().SessionSize, 0);

    // Marked once, however often graded; a row outside the selection is marked alone.
    vm.Frames()->RefreshVerdicts();
    const auto& reasons = chosen[0]->Result().Reasons;
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), std::string("rejected by you")), 1);
    vm.Frames()->SetManualVerdict(rows[5], "good");
    EXPECT_EQ(vm.StatusBar()->Status(), rows[5]->ShortName() + " approved by you.");
}

TEST_F(MainViewModelVerdictsTest, VerdictsShownAreCountedAndTheNoticesLookAgain) {
    auto& vm = m_viewModel;
    // Two rigs by their image scales; rows inserted without a count taken.
    for (int i = 0; i < 4; ++i) {
        FrameResult frame = SessionLight(i);
        frame.PixelScale = i < 2 ? 1.2 : 3.4;
        vm.Frames()->InsertRow(frame);
    }
    ASSERT_EQ(vm.Frames()->FrameCount(), 0);
    ASSERT_FALSE(vm.Notices()->HasMixedRigs());
    vm.Frames()->RefreshVerdicts();
    EXPECT_EQ(vm.Frames()->FrameCount(), 4);
    EXPECT_EQ(vm.Frames()->GoodCount(), 4);
    EXPECT_TRUE(vm.Notices()->HasMixedRigs());
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesPublished, 1);
}

TEST_F(MainViewModelVerdictsTest, ThePauseBetweenPassesIsAtLeast400MsAndTheLastPassesLength) {
    auto& vm = m_viewModel;
    vm.Scan()->SetFolderPath(QString::fromStdString(UnreadableFrames(1500).string()));
    vm.Scan()->Analyse();
    m_services.RunBackground(); // listing
    m_services.RunPosted();
    m_services.RunBackground(); // measuring, whose end waits
    m_services.HoldPosted();
    m_services.Advance(120ms); // the first tick starts a pass ...
    ASSERT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 1);
    m_services.Advance(150ms); // ... that takes 150 ms
    m_services.RunBackground();
    m_services.RunPosted();
    EXPECT_EQ(vm.ScanRuns().PassGap(), 400ms);
    m_services.Advance(399ms); // ticks at 360, 480 and 600 ms: within the pause
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 1);
    m_services.Advance(51ms); // the tick at 720 ms
    ASSERT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 2);
    m_services.Advance(1234ms); // a pass of 1,234 ms
    m_services.RunBackground();
    m_services.RunPosted();
    EXPECT_EQ(vm.ScanRuns().PassGap(), 1234ms);
    m_services.ReleaseHeld();
    m_services.Settle();
    EXPECT_EQ(vm.Frames()->FrameCount(), 1500);
}

TEST_F(MainViewModelVerdictsTest, TicksServedFromTheScanDatabaseStartNoPass) {
    auto& vm = m_viewModel;
    const fs::path folder = m_folders.Root() / "lights";
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
        testing::WriteSmallLight(folder / ("light_000" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i));
    }
    vm.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
    vm.Scan()->SetCalculateMetrics(true);
    const auto scan = [&] {
        vm.Scan()->Analyse();
        m_services.RunBackground(); // listing
        m_services.RunPosted();
        m_services.RunBackground(); // measuring, whose end waits for the first tick
        m_services.HoldPosted();
        m_services.Advance(120ms);
        m_services.ReleaseHeld();
        m_services.Settle();
    };
    scan();
    ASSERT_EQ(vm.ScanRuns().Counters().FilesRead, 3);
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 2); // one while frames arrived, the last one
    vm.Scan()->ClearScan();
    vm.ScanRuns().ResetCounters();
    scan();
    EXPECT_EQ(vm.ScanRuns().Counters().FromStore, 3);
    EXPECT_EQ(vm.ScanRuns().Counters().VerdictPassesStarted, 1); // the last one only
    EXPECT_EQ(vm.StatusBar()->Status().toStdString(), "Analysed 3 light frames · all from stored scans.");
}

} // namespace
} // namespace halvorn::app
