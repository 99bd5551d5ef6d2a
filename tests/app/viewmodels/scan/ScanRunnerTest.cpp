/*
 * Runs scans, re-grades and the showing of stored frames against a map of records that stands in
 * for the window's frame list. The runner changes the list only through the wiring's callbacks,
 * and these count or log what the tests compare. Background jobs, posted calls and the clock move
 * only when a test says so, which lets it stop between listing, measuring and draining. A
 * generation number, raised whenever the list is cleared, ties the frames on their way to the list
 * they were scanned for.
 */
#include "viewmodels/scan/ScanRunner.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"
#include "viewmodels/scan/ScanPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The runs over a frame list of plain records, without the window model: what the runner asks and says is
// recorded here.
class ScanRunnerTest : public ::testing::Test {
protected:
    ScanRunnerTest() {
        // Made in the constructor's body, when the members it is given and those the callbacks use
        // are all built.
        m_runs = std::make_unique<ScanRunner>(ScanRunner::Needs{.Runner = m_runner,
                                                                .Panel = m_panel,
                                                                .Settings = m_saver,
                                                                .Cache = nullptr,
                                                                .Files = m_files,
                                                                .Culture = m_culture},
                                              Wiring());
    }

    ScanWiring Wiring() {
        return ScanWiring{
            .RowPaths =
                [this] {
                    std::vector<std::string> paths;
                    for (const auto& [path, record] : m_rows) {
                        paths.push_back(path);
                    }
                    return paths;
                },
            .RecordOf =
                [this](const std::string& path) -> const FrameResult* {
                    // The pointer leads into the map. It stays valid while other rows come and go,
                    // but not once its own row is erased or the list is cleared.
                    const auto found = m_rows.find(path);
                    return found != m_rows.end() ? &found->second : nullptr;
                },
            .Tally =
                [this] {
                    // A record with an error counts as unreadable whatever its type; one that is
                    // neither a light frame nor in error counts only in Rows.
                    ScanTally tally{.Rows = m_rows.size()};
                    for (const auto& [path, record] : m_rows) {
                        tally.Readable += record.IsLightFrame() && !record.Error ? 1 : 0;
                        tally.Unreadable += record.Error ? 1 : 0;
                    }
                    return tally;
                },
            .ResultsGeneration = [this] { return m_generation; },
            .HasResults = [this] { return !m_rows.empty(); },
            .ClearResults =
                [this] {
                    m_rows.clear();
                    // Raised together with the clearing, so that work begun for the old list can
                    // be recognised. Removing single rows leaves it alone.
                    ++m_generation;
                },
            .RemoveRows =
                [this](const std::set<std::string>& paths) {
                    for (const auto& path : paths) {
                        m_rows.erase(path);
                    }
                },
            .AddRows =
                [this](std::vector<FrameResult> records) {
                    // Counts the records delivered, not the rows gained: a path already listed
                    // replaces its row below.
                    m_batches.push_back(records.size());
                    for (auto& record : records) {
                        m_rows[record.Path] = std::move(record);
                    }
                },
            .GradingCopies = [] { return GradingSnapshot{.History = std::make_shared<const MeasuredHistory>()}; },
            .ShowVerdicts = [this](const GradingSnapshot&) { ++m_published; },
            .RefreshVerdicts = [] {},
            .ApplyFilter = [this] { ++m_filters; },
            .Regroup = [this] { m_steps.push_back("regroup"); },
            .SelectFirst = [this] { m_steps.push_back("select-first"); },
            .SetDirty = [](bool) {},
            .AddStored =
                [this](std::vector<FrameResult> records) {
                    // Stored frames are logged as a step and not as a batch, which keeps m_batches
                    // to what the drains deliver.
                    m_steps.push_back("stored " + std::to_string(records.size()));
                    for (auto& record : records) {
                        m_rows[record.Path] = std::move(record);
                    }
                },
            .StoredShown = [this] { m_steps.push_back("shown"); },
            .Refusal = [this] { return m_refusal; },
            .Rules = [] { return RuleSettings{}; },
            .ProfileName = [] { return QString("Strict"); },
            .ScoringModel = {},
            .Status =
                [this](const QString& text, bool isError) {
                    m_status = text;
                    m_isError = isError;
                },
            .Count = [this](const QString& text) { m_status = text; },
            .Remember = [](const QString&, bool, std::size_t) {},
            .CopiesFound = [](const std::vector<FileCopy>&, const std::vector<fs::path>&) {},
            .Started = [] {},
            .Scanned = [this] { ++m_scanned; },
            .StoreChanged = [] {}};
    }

    void AddRow(const std::string& path) {
        FrameResult record;
        record.Path = path;
        m_rows[path] = std::move(record);
    }

    // A folder of frames that cannot be read: each becomes a row with its error, quickly.
    fs::path UnreadableFrames(int count) {
        const fs::path folder = m_folders.Root() / "night";
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            // Counting from 1000 keeps the names equally long up to 9000 files, so sorting them by
            // name also sorts them by number.
            std::ofstream(folder / ("frame_" + std::to_string(1000 + i) + ".fits")) << "x";
        }
        return folder;
    }

    // Starts a scan of the folder and runs its listing and measuring, leaving the finished frames queued.
    void MeasureWithoutDraining(const fs::path& folder) {
        m_panel.SetFolderPath(QString::fromStdString(folder.string()));
        // A failed ASSERT leaves only this helper, not the test calling it, and needs the helper
        // to return void.
        ASSERT_TRUE(m_runs->Start(false));
        // The first round lists the folder, the posted call brings the listing back, and the
        // second round measures. The clock stands still throughout, so no drain has taken the
        // frames yet.
        m_services.RunBackground();
        m_services.RunPosted();
        m_services.RunBackground();
    }

    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    ScanPanel m_panel{m_saver, m_services};
    AsyncRunner m_runner{m_services.Services()};
    FrameFiles m_files{true};
    NumberCulture m_culture;
    std::map<std::string, FrameResult> m_rows;
    int m_generation = 0;
    std::vector<std::size_t> m_batches;
    int m_published = 0;
    int m_filters = 0;
    int m_scanned = 0;
    std::vector<std::string> m_steps;
    // Empty means that a scan may start; any text refuses it.
    QString m_refusal;
    QString m_status;
    bool m_isError = false;
    // Declared last and so destroyed first, before the panel, runner and rows that it and its
    // callbacks use.
    std::unique_ptr<ScanRunner> m_runs;
};

TEST_F(ScanRunnerTest, EachDrainDeliversItsFramesAsOneBatch) {
    MeasureWithoutDraining(UnreadableFrames(600));
    m_services.Advance(120ms);
    m_services.Advance(120ms);
    m_services.Advance(120ms);
    // A drain takes at most 250 frames, so 600 arrive as 250, 250 and a rest of 100.
    EXPECT_EQ(m_batches, (std::vector<std::size_t>{250, 250, 100}));
    EXPECT_EQ(m_runs->Counters().DrainTicks, 3);
    // Delivering the last frame does not end the scan; settling runs the final work, which sets
    // the status and calls Scanned.
    m_services.Settle();
    EXPECT_FALSE(m_panel.IsRunning());
    EXPECT_EQ(m_status, "Read 0 light frames · 600 unreadable.");
    EXPECT_EQ(m_scanned, 1) << "the rest of the window hears of the finished scan once";
    EXPECT_EQ(m_runs->Counters().FilesRead, 600);
}

// Frames from the scan database are listed, graded by a final pass, grouped and then shown, the first rejected one
// selected; the continuation hears how many rows there are.
TEST_F(ScanRunnerTest, StoredFramesAreGradedBeforeTheyAreShown) {
    // A row listed beforehand shows that the continuation counts the whole list, 1 + 1 = 2, and
    // not just the stored frames.
    AddRow("/night/a.fits");
    FrameResult stored;
    stored.Path = "/night/b.fits";
    std::vector<FrameResult> records;
    records.push_back(stored);
    // Stays empty until the continuation is called, so a call that never comes fails the
    // comparison at the end.
    std::optional<std::size_t> rows;
    m_runs->ShowStored(std::move(records), [&](std::size_t count) { rows = count; });
    // Only the listing has happened at this point; regrouping, showing and selecting wait until
    // the verdicts are published.
    EXPECT_EQ(m_steps, std::vector<std::string>{"stored 1"}) << "the pass runs on the pool first";
    m_services.Settle();
    EXPECT_EQ(m_published, 1);
    EXPECT_EQ(m_steps, (std::vector<std::string>{"stored 1", "regroup", "shown", "select-first"}));
    EXPECT_EQ(rows, 2U);
}

TEST_F(ScanRunnerTest, ARefusalStartsNothingAndIsSaid) {
    m_panel.SetFolderPath(QString::fromStdString(UnreadableFrames(2).string()));
    m_refusal = "Wait until the frames are moved, then scan.";
    EXPECT_FALSE(m_runs->Start(false));
    EXPECT_FALSE(m_panel.IsRunning());
    EXPECT_EQ(m_status, m_refusal);
    EXPECT_TRUE(m_isError);
    // The refusal comes before any work is queued, so not even the listing is left waiting.
    EXPECT_EQ(m_services.PendingJobs(), 0U);
}

TEST_F(ScanRunnerTest, FramesOfAClearedListNeverLandInTheNewOne) {
    MeasureWithoutDraining(UnreadableFrames(300));
    m_services.Advance(120ms);
    ASSERT_EQ(m_rows.size(), 250U);
    // Does by hand what ClearResults does, as if the list were cleared from outside the runner
    // while 50 of the 300 frames are still queued.
    m_rows.clear();
    ++m_generation;
    m_services.Settle();
    EXPECT_TRUE(m_rows.empty());
    // The 50 late frames are dropped before AddRows is called, not added and then removed.
    EXPECT_EQ(m_batches.size(), 1U);
}

TEST_F(ScanRunnerTest, AStopKeepsTheFramesScannedSoFar) {
    MeasureWithoutDraining(UnreadableFrames(300));
    m_services.Advance(120ms);
    // At this point 250 frames are listed and 50 are measured but still queued; the stop has to
    // deliver those too.
    m_runs->Cancel();
    EXPECT_TRUE(m_panel.IsCancelling());
    m_services.Settle();
    EXPECT_FALSE(m_panel.IsRunning());
    EXPECT_EQ(m_scanned, 0) << "a stopped scan offers no next steps";
    // Only the first 13 characters are compared, enough to tell a stopped scan from a finished one
    // without fixing the rest of the wording.
    EXPECT_EQ(m_status.left(13), "Cancelled - k");
    EXPECT_EQ(m_rows.size(), 300U) << "frames finished before the stop are kept";
}

TEST_F(ScanRunnerTest, AScanAskedForDuringARegradeStartsWhenItHasPublished) {
    AddRow("/night/a.fits");
    m_panel.SetFolderPath(QString::fromStdString(UnreadableFrames(2).string()));
    m_runs->Rejudge();
    ASSERT_TRUE(m_panel.IsRejudging());
    // True means that the request was accepted, not that the scan is running already.
    EXPECT_TRUE(m_runs->Start(false));
    EXPECT_FALSE(m_panel.IsRunning()) << "waits for the re-grade";
    // One round is enough for the re-grade: the pass runs in the background and the posted call
    // publishes it, then starts the waiting scan.
    m_services.RunBackground();
    m_services.RunPosted();
    EXPECT_EQ(m_published, 1);
    EXPECT_FALSE(m_panel.IsRejudging());
    EXPECT_TRUE(m_panel.IsRunning());
    m_services.Settle();
    EXPECT_EQ(m_rows.size(), 2U) << "another folder than the list's starts a new list";
    // Cleared exactly once, and after the verdicts of the old list were published.
    EXPECT_EQ(m_generation, 1);
}

TEST_F(ScanRunnerTest, ARegradeDuringAScanWaitsForTheNextDrain) {
    MeasureWithoutDraining(UnreadableFrames(3));
    AddRow("/night/a.fits");
    m_runs->Rejudge();
    // No pass of its own starts while the scan runs; the filter is applied all the same, so the
    // list answers at once.
    EXPECT_FALSE(m_panel.IsRejudging());
    EXPECT_EQ(m_filters, 1);
    m_services.Settle();
}

} // namespace
} // namespace halvorn::app
