/*
 * Drives the scan card's commands without a real scan or frame list. The fakes' callbacks append a
 * word to one log, joined with " | ", so a single string comparison checks both what a command
 * asked for and in which order. A table covers the commands when idle, scanning, under a stack and
 * without results. Separate tests cover folders picked or handed over and the moment at which
 * clearing becomes possible. The fakes also hold the shared panel state, through which a running
 * stack and the selected frame reach the panel.
 */
#include "viewmodels/scan/ScanPanel.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace halvorn::app {
namespace {

// The scan card's commands over fakes of the runs and the frame list that write down what they were asked, and
// the shared state of what runs and of the frame looked at.
class ScanPanelCommands {
public:
    // The body runs after the members below are built, so the row handed to the state already
    // exists.
    ScanPanelCommands() { State.SetSelectedRow(&Selected); }

    // The callbacks capture this object and read its fields when called. A test can therefore
    // change Starts or HasResults after the panel is built, but the fakes must outlive the panel.
    ScanPanel::Needs Needs() {
        return ScanPanel::Needs{.Start =
                                    [this](bool bypassStore) {
                                        Said(bypassStore ? "start-bypass" : "start");
                                        // The answer tells the panel whether a scan began; with
                                        // false, picked folders are announced as ready instead.
                                        return Starts;
                                    },
                                .Stop = [this] { Said("stop"); },
                                .HasResults = [this] { return HasResults; },
                                .LeaveViewer = [this] { Said("viewer-off"); },
                                .ClearList = [this] { Said("clear"); },
                                .SelectWhenListed = [this](const std::string& path) { Said("select " + path); },
                                .Status = [this](const QString& text, bool) { Said("status " + text.toStdString()); },
                                .SharedState = &State};
    }

    // The separator is put in only from the second entry on, so an empty log means that nothing
    // was asked.
    void Said(const std::string& what) { Log += (Log.empty() ? "" : " | ") + what; }
    static std::shared_ptr<FrameResult> LookedAt(const std::string& path) {
        auto frame = std::make_shared<FrameResult>();
        frame->Path = path;
        return frame;
    }

    bool Starts = true;
    PanelState State; // a stack being made holds the scan
    // The order of these three matters: the look is built from Night and the row from the look,
    // and members are built in the order they are declared.
    NightVision Night{false};
    FrameRowLook Look{Night};
    FrameRow Selected{LookedAt("/night/m31_0002.fits"), Look};

    bool HasResults = true;
    std::string Log;
};

struct CommandCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* Name;
    // A pointer to a member function lets one test body call whichever command the row names.
    void (ScanPanel::*Command)();
    bool Running;
    bool Stacking;
    bool HasResults;
    // The whole log after the command; empty means the command must have no effect at all, not
    // even a status text.
    std::string Expected;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in its messages
// rather than the bytes of the struct.
void PrintTo(const CommandCase& row, std::ostream* out) {
    *out << row.Name;
}

class ScanPanelCommandTest : public ::testing::TestWithParam<CommandCase> {
protected:
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    // Built from the settings and the services, so it has to stay declared after both.
    SettingsSaver m_saver{m_settings, m_services};
    ScanPanelCommands m_fakes;
};

// The stack and the results are set before the panel is built and the running scan afterwards, so
// a command has to respect both what it starts with and what it is told later.
TEST_P(ScanPanelCommandTest, AsksTheRunsAndTheListForWhatTheCommandDoes) {
    const CommandCase& row = GetParam();
    m_fakes.State.SetStackCardRunning(row.Stacking);
    m_fakes.HasResults = row.HasResults;
    ScanPanel panel(m_saver, m_services, m_fakes.Needs());
    panel.SetRunning(row.Running, false, false);
    (panel.*row.Command)();
    EXPECT_EQ(m_fakes.Log, row.Expected);
}

// In the rescan row the order is the point: the selected path is asked for again after the list is
// cleared and before the scan starts, since the new rows arrive only later.
INSTANTIATE_TEST_SUITE_P(
    ScanPanel, ScanPanelCommandTest,
    ::testing::Values(CommandCase{"AnalyseLeavesTheViewerAndScans", &ScanPanel::Analyse, false, false, true,
                                  "viewer-off | start"},
                      CommandCase{"AnalyseWaitsForTheRunningScan", &ScanPanel::Analyse, true, false, true, ""},
                      CommandCase{"AnalyseWaitsForTheStack", &ScanPanel::Analyse, false, true, true, ""},
                      CommandCase{"RescanForgetsTheListButNotTheFrameLookedAt", &ScanPanel::Rescan, false, false, true,
                                  "viewer-off | clear | select /night/m31_0002.fits | start-bypass"},
                      CommandCase{"RescanWaitsForTheRunningScan", &ScanPanel::Rescan, true, false, true, ""},
                      CommandCase{"CancelStopsTheRuns", &ScanPanel::Cancel, true, false, true, "stop"},
                      CommandCase{"ClearScanForgetsTheListAndSaysSo", &ScanPanel::ClearScan, false, false, true,
                                  "viewer-off | clear | status Results cleared. Choose a folder and press Scan."},
                      CommandCase{"ClearScanWithoutResultsDoesNothing", &ScanPanel::ClearScan, false, false, false, ""},
                      CommandCase{"ClearScanWaitsForTheRunningScan", &ScanPanel::ClearScan, true, false, true, ""},
                      CommandCase{"ClearScanWaitsForTheStack", &ScanPanel::ClearScan, false, true, true, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

class ScanPanelPickTest : public ::testing::Test {
protected:
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    ScanPanelCommands m_fakes;
};

// A folder chosen elsewhere (dropped, handed over by a second start) scans in the viewer as it is, but not under a
// stack.
TEST_F(ScanPanelPickTest, AChosenFolderScansUnlessAStackRuns) {
    ScanPanel panel(m_saver, m_services, m_fakes.Needs());
    EXPECT_TRUE(panel.ScanChosenFolders());
    // No "viewer-off" comes before the start here, unlike with Analyse.
    EXPECT_EQ(m_fakes.Log, "start");
    m_fakes.Log.clear();
    m_fakes.State.SetStackCardRunning(true);
    EXPECT_FALSE(panel.ScanChosenFolders());
    EXPECT_EQ(m_fakes.Log, "");
}

TEST_F(ScanPanelPickTest, PickedFoldersJoinTheChosenOnesOnceAndScanWithoutSubfolders) {
    ScanPanel panel(m_saver, m_services, m_fakes.Needs());
    panel.SetFolderPath("/night/a");
    // "/night/a" is already chosen and is not added twice; it keeps its first place and the new
    // folders follow in the order picked.
    panel.ApplyPickedFolders({"/night/b", "/night/a", "/night/c"});
    EXPECT_EQ(panel.FolderPath(), "/night/a; /night/b; /night/c");
    EXPECT_FALSE(panel.ScanSubfolders());
    EXPECT_EQ(m_fakes.Log, "start");
}

TEST_F(ScanPanelPickTest, PickedFoldersThatCannotBeScannedNowAreSaidReady) {
    m_fakes.Starts = false;
    ScanPanel panel(m_saver, m_services, m_fakes.Needs());
    panel.ApplyPickedFolders({"/night/a", "/night/b"});
    EXPECT_EQ(m_fakes.Log,
              "start | status 2 folders ready to scan. Subfolders turned off so only the ticked folders are scanned.");
    m_fakes.Log.clear();
    // The pick joins the two folders from before, which makes 3.
    panel.ApplyPickedFolders({"/night/c"});
    EXPECT_EQ(m_fakes.Log, "start | status 3 folders ready to scan.") << "subfolders were already off";
}

TEST_F(ScanPanelPickTest, ClearingCanRunOnceThereAreResults) {
    m_fakes.HasResults = false;
    ScanPanel panel(m_saver, m_services, m_fakes.Needs());
    Command* clear = panel.ClearScanCommand();
    EXPECT_FALSE(clear->CanRun());
    // The spy is attached before the results change, so the count covers just the change that the
    // recheck announces.
    QSignalSpy changed(clear, &Command::CanRunChanged);
    m_fakes.HasResults = true;
    // The fake's flag is a plain bool that signals nothing, so the panel has to be told to ask
    // again.
    panel.RecheckCommands();
    EXPECT_EQ(changed.count(), 1) << "a binding hears that the results arrived";
    EXPECT_TRUE(clear->CanRun());
    panel.SetRunning(true, false, false);
    EXPECT_FALSE(clear->CanRun());
    // Results are there, yet the running scan wins: Run refuses and reports it by returning false,
    // and the log stays empty.
    EXPECT_FALSE(clear->Run());
    EXPECT_EQ(m_fakes.Log, "");
}

} // namespace
} // namespace halvorn::app
