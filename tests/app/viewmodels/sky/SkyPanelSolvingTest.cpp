/*
 * Checks how SkyPanel solves the frames of the list and the stack on screen, and which requests it
 * drops. The panel takes the list from Frames, solves on the runner's background work, hands the
 * result to ApplyPlates and has the list graded again through RefreshVerdicts. Background work
 * waits in ManualServices until Settle() runs it, so a test can look at the panel, cancel or ask
 * again while a solve is pending. The callbacks merely record or count, and the tests read those
 * records.
 */
#include "viewmodels/sky/SkyPanel.h"

#include "../ManualServices.h"
#include "QuietSkyNeeds.h"
#include "common/NumberCulture.h"
#include "settings/AppSettings.h"
#include "support/SolvableSky.h"
#include "viewmodels/common/SettingsSaver.h"
#include "workflow/PlateSolving.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ManualServices;
using halvorn::testing::SolvableSky;

// Measured frames of the generated sky; the panel solves copies of them and hands back what it solved.
class SkyPanelSolving : public ::testing::Test {
protected:
    // The one frame shared through SolvableSky, handed out as const. A test that needs a changed
    // frame copies it first.
    static const FrameResult& Measured() { return SolvableSky::Shared().MeasuredFrame(); }
    ~SkyPanelSolving() override { m_runner.Shutdown(); }

    // A failed ASSERT leaves only this helper and not the test that called it, so the test goes on
    // with the failure recorded.
    void Open() { ASSERT_TRUE(m_solving->LoadFile(SolvableSky::Shared().Database())); }
    // Background work posts results to the UI thread, and those may start more background work.
    // Three rounds follow such a chain for three steps, then stop.
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            m_services.RunBackground();
            m_services.RunPosted();
        }
    }


    ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    PanelState m_state; // nothing runs unless a test says so
    std::shared_ptr<PlateSolving> m_solving = std::make_shared<PlateSolving>();
    // Copies and Sources run in parallel: Sources[i] is the stamp of the row that Copies[i] was
    // taken from.
    RecordCopies m_list;
    // Empty means ApplyPlates was never called, which differs from a call with no frames in it.
    std::optional<RecordCopies> m_applied;
    int m_refreshes = 0;
    std::vector<QString> m_statuses;
    bool m_stackShown = false;
    std::optional<PlateSolution> m_stackSolution;
    // SolveStack only counts here, so the stack stays unsolved until a test sets m_stackSolution.
    int m_stackSolves = 0;
    SkyPanel m_panel{Needs()};

private:
    SkyPanel::Needs Needs() {
        SkyPanel::Needs needs = QuietSkyNeeds(m_state, m_runner, m_saver, m_solving);
        needs.Status = [this](const QString& text, bool) { m_statuses.push_back(text); };
        needs.Frames = [this] { return m_list; };
        // Answers that all the copies were applied, and keeps them for the test to inspect.
        needs.ApplyPlates = [this](const RecordCopies& solved) {
            m_applied = solved;
            return static_cast<int>(solved.Copies.size());
        };
        needs.RefreshVerdicts = [this] { ++m_refreshes; };
        needs.StackShown = [this] { return m_stackShown; };
        needs.StackSolution = [this] { return m_stackSolution; };
        needs.SolveStack = [this] { ++m_stackSolves; };
        return needs;
    }
};


TEST_F(SkyPanelSolving, AfterAnInstallTheUntriedFramesAreSolvedAndTheListGradedAgain) {
    Open();
    // Checks the shared sample before use, so that a frame poor in stars is not taken for a
    // failure of the panel.
    ASSERT_GT(Measured().NStars, 20);
    FrameResult tried = Measured();
    tried.Path += ".tried";
    // Solved directly through the service, so this copy counts as tried by the open database
    // before the panel sees the list. Its altered path keeps it apart from the untried one.
    m_solving->Solve(tried, nullptr);
    ASSERT_TRUE(tried.Plate.has_value());
    m_list = {.Copies = {Measured(), tried}, .Sources = {11, 12}};

    m_panel.SolveAfterInstall();
    // True before Settle(), because the solve is queued and has not run yet.
    EXPECT_TRUE(m_panel.IsSolving());
    Settle();
    EXPECT_FALSE(m_panel.IsSolving());
    // Only the frame the open database had not tried comes back, with the stamp of the row it was copied from.
    ASSERT_TRUE(m_applied.has_value());
    ASSERT_EQ(m_applied->Copies.size(), 1U);
    EXPECT_EQ(m_applied->Sources, std::vector<std::uint64_t>{11});
    ASSERT_TRUE(m_applied->Copies[0].Plate.has_value());
    EXPECT_NEAR(m_applied->Copies[0].Plate->RaDeg, SolvableSky::CentreRaDeg, 0.05);
    EXPECT_EQ(m_refreshes, 1);
    EXPECT_EQ(m_statuses, (std::vector<QString>{"Star database installed - solving the frames on screen.",
                                                "Star database installed."}));
}

// The refresh count tells whether a request ran: it stays 0 without a database, and two requests
// in a row raise it by one only.
TEST_F(SkyPanelSolving, ARequestWithoutADatabaseOrWhileOneRunsIsDropped) {
    m_list = {.Copies = {Measured()}, .Sources = {1}};
    m_panel.SolveScannedFramesAsync();
    EXPECT_FALSE(m_panel.IsSolving());
    Settle();
    EXPECT_EQ(m_refreshes, 0);

    Open();
    m_panel.SolveScannedFramesAsync();
    // Nothing has run since the first call, so this one meets a solve still pending and is
    // dropped.
    m_panel.SolveScannedFramesAsync();
    Settle();
    EXPECT_EQ(m_refreshes, 1);
}

// The cancel comes before the background work gets a turn, so no frame finishes. ApplyPlates is
// still called, with an empty list, and the list is still graded once.
TEST_F(SkyPanelSolving, ACancelledSolveHandsBackWhatFinishedAndSaysSo) {
    Open();
    m_list = {.Copies = {Measured()}, .Sources = {1}};
    m_panel.SolveAfterInstall();
    m_panel.CancelSolving();
    Settle();
    EXPECT_FALSE(m_panel.IsSolving());
    ASSERT_TRUE(m_applied.has_value());
    EXPECT_TRUE(m_applied->Copies.empty());
    EXPECT_EQ(m_refreshes, 1);
    EXPECT_EQ(m_statuses.back(), "Star database installed - solving stopped after 0 frames.");
}

// A stack made before the database was installed: the install solves it with the frames, the annotations menu
// offers "Solve" for it, and Annotate switched on asks for its solution; once solved nothing more is offered.
TEST_F(SkyPanelSolving, AnUnsolvedStackOnScreenIsSolvedAfterAnInstallAndOfferedSolve) {
    m_stackShown = true;
    EXPECT_FALSE(m_panel.CanSolve()) << "no database yet";
    EXPECT_FALSE(m_panel.CanAnnotate());
    // With no database open the request must not reach SolveStack.
    m_panel.Solve();
    EXPECT_EQ(m_stackSolves, 0);

    Open();
    // Open() loads the service directly and not through the panel, so the panel is asked to look
    // again.
    m_panel.UpdateSkyOverlay();
    EXPECT_TRUE(m_panel.CanSolve());
    EXPECT_TRUE(m_panel.CanAnnotate());
    // Three ways ask for the stack's solution: the install, Solve and switching Annotate on. The
    // callback solves nothing, so each of them finds the stack unsolved and adds one to the count.
    m_panel.SolveAfterInstall();
    EXPECT_EQ(m_stackSolves, 1);
    m_panel.Solve();
    EXPECT_EQ(m_stackSolves, 2);
    m_panel.SetShowSky(true);
    EXPECT_EQ(m_stackSolves, 3);

    m_stackSolution = PlateSolution{.RaDeg = 192.78, .DecDeg = 41.12, .PixelScaleArcsec = 2.4, .SensorWidth = 4,
                                    .SensorHeight = 4, .CdXX = -1e-5, .CdYY = 1e-5};
    // Confirms that the small hand-made solution is a usable one, since the refusals below depend
    // on that.
    ASSERT_TRUE(m_stackSolution->HasWcs());
    EXPECT_FALSE(m_panel.CanSolve());
    m_panel.SolveAfterInstall();
    m_panel.Solve();
    // Still 3: neither call asked for a solve once the stack had its solution.
    EXPECT_EQ(m_stackSolves, 3);
}

// A frame that the open database has already tried in vain is not offered "Solve" again; an untried one is.
TEST_F(SkyPanelSolving, SolveIsOfferedForAFrameTheOpenDatabaseHasNotTried) {
    Open();
    SelectedFrameRow row(m_state, true, Measured());
    FrameResult& frame = row.Frame();
    frame.Plate.reset();
    frame.PlateVersion.reset();
    SkyPanel::Needs needs = QuietSkyNeeds(m_state, m_runner, m_saver, m_solving);
    needs.SolveStack = [] {};
    SkyPanel panel(std::move(needs));
    EXPECT_TRUE(panel.CanSolve());
    // The stamp of the open database without a plate is how a frame records that this database
    // found nothing.
    frame.PlateVersion = m_solving->Stamp();
    EXPECT_FALSE(panel.CanSolve());
    frame.Plate = PlateSolution{.RaDeg = 192.78, .DecDeg = 41.12, .PixelScaleArcsec = 2.4, .SensorWidth = 4,
                                .SensorHeight = 4, .CdXX = -1e-5, .CdYY = 1e-5};
    // With the stamp gone, the plate alone has to account for the refusal.
    frame.PlateVersion.reset();
    EXPECT_FALSE(panel.CanSolve()) << "solved already";
}

// There is nothing to solve, so no work is queued and the refresh happens within the call itself,
// without Settle().
TEST_F(SkyPanelSolving, AnEmptyListIsStillGradedAgainWithoutAWord) {
    Open();
    m_panel.SolveAfterInstall();
    EXPECT_FALSE(m_panel.IsSolving());
    EXPECT_EQ(m_refreshes, 1);
    EXPECT_TRUE(m_statuses.empty());
}

} // namespace
} // namespace halvorn::app
