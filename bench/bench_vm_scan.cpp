// Scanning through the main view model with its real services: a folder of 512 generated frames scanned first with
// a fresh scan database (the peers, in the same run and each with a fresh database: the hvtool scan program, and the
// frame scan it runs, called in this process) and then again (every frame from the database), and 10,000 measured
// frames graded again after a profile change (no file read). The ratios, the largest drain tick and the re-grade's
// time are printed at the end.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/BusyLights.h"
#include "support/QtBench.h"

#include "common/NumberCulture.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "stores/ScanLookup.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/owner/MainViewModel.h"
#include "workflow/FrameScan.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int FolderFrames = 512;
constexpr int DistinctFrames = 8; // generated skies; the other frames are copies of them under their own names
constexpr int RegradeFrames = 10'000;

struct Folder {
    bench::BenchFolder Root{"vm-scan"};
    fs::path Frames = Root / "lights";

    Folder() {
        bench::WriteBusyLights(Frames, FolderFrames, DistinctFrames);
        // The view model keeps its settings and crash notes in the user's folders: these go to the bench folder.
        setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        // The environment belongs to the whole process, so both variables have to be set before
        // the first view model is made. The last argument replaces a value that is already there,
        // and hvtool, started later as a child process, inherits both.
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// Removes the whole database folder, with whatever lies beside the database file, and opens a new
// one; a folder that does not exist yet is no error. A cache from an earlier call must be closed
// by then, which the callers see to by dropping theirs at the end of each iteration.
std::unique_ptr<app::ScanCache> FreshDatabase(const Folder& folder) {
    fs::remove_all(folder.Root / "db");
    return app::ScanCache::TryOpen(folder.Root / "db" / "scans.db");
}

// The view model of the window over a database, with the services the program runs it with.
struct Window {
    app::AppSettings Settings;
    app::NightVision Night{false};
    app::QtServices Services;
    // Must stay the last member: it is built from the settings, the services and the night mode
    // above it, and is destroyed before them.
    app::MainViewModel ViewModel;

    explicit Window(std::unique_ptr<app::ScanCache> cache)
        : ViewModel(Settings, std::move(cache), Services.Services(), Night, {}) {}

    // Keeps the event loop turning while the scan model is busy, since results for this thread
    // arrive through it. A scan and a grading after a profile change are both waited for in this
    // way.
    void WaitUntilIdle() {
        while (ViewModel.Scan()->IsBusy()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
    }

    // The folder and the metrics switch have to be set before Analyse, which works from them.
    // Returns only once the scan model is idle, so callers can read rows and counters at once.
    void Scan(const fs::path& folder) {
        ViewModel.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
        ViewModel.Scan()->SetCalculateMetrics(true);
        ViewModel.Scan()->Analyse();
        WaitUntilIdle();
    }
};

// The maximum over all iterations of the first and the second scan; the peers and the regrade do
// not touch it.
int LargestTick = 0;

void BM_PeerFrameScan(benchmark::State& state) {
    auto& folder = TheFolder();
    for (auto _ : state) {
        // Emptying and opening the database is kept out of the time.
        state.PauseTiming();
        auto cache = FreshDatabase(folder);
        state.ResumeTiming();
        const FrameScan scan([&cache](const fs::path& path) { return app::LookUpForScan(*cache, path, true); },
                             NumberCulture::Invariant());
        // All 512 frames have to be measured anew: with fewer, the time would stand for less work
        // than the view model's scan does.
        if (scan.Run({.Inputs = {folder.Frames}}, {}, {}).Measured != FolderFrames) {
            state.SkipWithError("a frame was not measured");
        }
        // The flush belongs to the peer's time, since it comes before the iteration ends.
        cache->Flush();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FolderFrames);
}
BENCHMARK(BM_PeerFrameScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerHvtoolScan(benchmark::State& state) {
    auto& folder = TheFolder();
    // A folder of its own, so that hvtool and the scans in this process never share a database.
    const fs::path database = folder.Root / "hvtool-db" / "scans.db";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(database.parent_path());
        fs::create_directories(database.parent_path());
        QProcess hvtool;
        // The program's output is discarded, so printing it does not weigh on the time.
        hvtool.setStandardOutputFile(QProcess::nullDevice());
        state.ResumeTiming();
        hvtool.start(HVTOOL_PATH, {"scan", QString::fromStdString(folder.Frames.string()), "--db",
                                   QString::fromStdString(database.string())});
        // The -1 waits without a limit. A program that could not be started makes waitForFinished
        // false, so the exit code is only looked at after a run that ended. The time includes
        // starting the process.
        if (!hvtool.waitForFinished(-1) || hvtool.exitCode() != 0) {
            state.SkipWithError("hvtool scan failed");
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FolderFrames);
}
BENCHMARK(BM_PeerHvtoolScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewModelFirstScan(benchmark::State& state) {
    auto& folder = TheFolder();
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the window can be closed inside the paused stretch below, before
        // the next iteration deletes its database.
        auto window = std::make_unique<Window>(FreshDatabase(folder));
        state.ResumeTiming();
        window->Scan(folder.Frames);
        if (window->ViewModel.Frames()->FrameCount() != FolderFrames) {
            state.SkipWithError("a frame has no row");
        }
        LargestTick = std::max(LargestTick, window->ViewModel.ScanRuns().Counters().MaxRowsPerTick);
        state.PauseTiming();
        window.reset(); // closing flushes the database's writer
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FolderFrames);
}
BENCHMARK(BM_ViewModelFirstScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewModelSecondScan(benchmark::State& state) {
    auto& folder = TheFolder();
    {
        // Fills the database once. The inner scope closes this window before the loop opens the
        // same file again.
        Window first(FreshDatabase(folder));
        first.Scan(folder.Frames);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Opened directly and not through FreshDatabase, which would delete the stored frames this
        // benchmark is about.
        auto window = std::make_unique<Window>(app::ScanCache::TryOpen(folder.Root / "db" / "scans.db"));
        state.ResumeTiming();
        window->Scan(folder.Frames);
        // One frame read from its file instead of the database would cost far more than a stored
        // one and spoil the comparison, so all 512 must come from the store.
        if (window->ViewModel.ScanRuns().Counters().FromStore != FolderFrames) {
            state.SkipWithError("a stored frame was read again");
        }
        LargestTick = std::max(LargestTick, window->ViewModel.ScanRuns().Counters().MaxRowsPerTick);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FolderFrames);
}
BENCHMARK(BM_ViewModelSecondScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// One window serves all iterations; the scan and the making of the rows come before the loop and
// are not timed.
void BM_RegradeAfterProfileChange(benchmark::State& state) {
    auto& folder = TheFolder();
    Window window(FreshDatabase(folder));
    window.Scan(folder.Frames);
    // 10,000 rows: the measured frames under new names, in twenty sessions of five hundred.
    std::vector<FrameResult> measured;
    // The results are copied out before ClearResults, because the row pointers belong to the model
    // that is about to drop its rows.
    for (const auto* row : window.ViewModel.Frames()->AllRows()) {
        measured.push_back(row->Result());
    }
    window.ViewModel.ClearResults();
    for (int i = 0; i < RegradeFrames; ++i) {
        // The measured frames are used in turn, and the running number keeps each path distinct.
        // Row 1234 takes record 1234 % 512 = 210 and becomes /night/session02/Light_01234.fits
        // with the object "Target 2", as 1234 / 500 = 2.
        FrameResult record = measured[static_cast<std::size_t>(i) % measured.size()];
        record.Path = fmt::format("/night/session{:02}/Light_{:05}.fits", i / 500, i);
        record.Object = fmt::format("Target {}", i / 500);
        window.ViewModel.Frames()->InsertRow(std::move(record));
    }
    bool permissive = false;
    for (auto _ : state) {
        // The profile alternates, so that from the second iteration on the selected one always
        // differs from the one before and there is something to grade again.
        permissive = !permissive;
        window.ViewModel.Screening()->SelectProfile(permissive ? "Permissive" : "Balanced");
        window.WaitUntilIdle();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * RegradeFrames);
}
BENCHMARK(BM_RegradeAfterProfileChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const bench::BenchTimes& times) {
    // UseRealTime adds "/real_time" to a benchmark's reported name, so the lookup has to add it
    // too. A benchmark that a filter left out gives 0, and the lines that need it are not printed.
    const auto time = [&](const char* name) {
        const auto found = times.find(fmt::format("{}/real_time", name));
        return found == times.end() ? 0.0 : found->second;
    };
    const double hvtool = time("BM_PeerHvtoolScan");
    const double peer = time("BM_PeerFrameScan");
    const double first = time("BM_ViewModelFirstScan");
    const double second = time("BM_ViewModelSecondScan");
    const double regrade = time("BM_RegradeAfterProfileChange");
    if (hvtool > 0 && first > 0) {
        fmt::print("The view model's scan of {} frames takes {:.2f}x the time of hvtool scan ({:.0f} ms vs {:.0f} ms; "
                   "goal: at most 1.10x)\n",
                   FolderFrames, first / hvtool, first, hvtool);
    }
    if (peer > 0 && first > 0) {
        fmt::print("and {:.2f}x the time of the frame scan called in this process ({:.0f} ms)\n", first / peer, peer);
    }
    // With 2000 ms for the first scan and 30 ms for the second this prints 1.50 %.
    if (first > 0 && second > 0) {
        fmt::print("Its second scan takes {:.2f} % of the first (goal: at most 2 %)\n", 100 * second / first);
    }
    // Printed in every case; it shows 0 when neither of the view model's scans ran.
    fmt::print("The largest drain tick made {} rows (goal: at most 250)\n", LargestTick);
    if (regrade > 0) {
        fmt::print("Grading {} stored frames again after a profile change takes {:.0f} ms (goal: under 1000 ms)\n",
                   RegradeFrames, regrade);
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunWithQt(
        argc, argv, [] { TheFolder(); }, PrintRatios);
}
