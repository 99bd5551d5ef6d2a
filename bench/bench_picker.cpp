// The folder picker listing a root of 500 session folders of 20 header-only frames each: from the listing asked for
// to the card's rows shown (the walk on the pool, the rows made on the UI thread). The peer, timed in the same run,
// alternating with it, is a plain std::filesystem::recursive_directory_iterator walk of the same tree. Best of 3 of
// each; the goal is the rows within twice the walk's time.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/QtBench.h"

#include "settings/AppSettings.h"
#include "viewmodels/common/FolderPickerViewModel.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/common/SettingsSaver.h"
#include "workflow/FrameFiles.h"

#include <QCoreApplication>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace halvorn;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Folders = 500;
constexpr int FramesPerFolder = 20;
constexpr int Rounds = 3;
constexpr double Goal = 2.0;

struct Tree {
    bench::BenchFolder Root{"picker"};

    Tree() {
        setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
        // One FITS header block a frame: the listing reads no file, the walk and the picker see the same tree.
        std::string header(2880, ' ');
        header.replace(0, 30, "SIMPLE  =                    T");
        header.replace(80, 3, "END");
        for (int folder = 0; folder < Folders; ++folder) {
            const fs::path session = Root / fmt::format("sessions/{}/night{:03}", 2024 + folder % 3, folder);
            fs::create_directories(session);
            for (int frame = 0; frame < FramesPerFolder; ++frame) {
                std::ofstream(session / fmt::format("Light_{:03}.fits", frame), std::ios::binary) << header;
            }
        }
    }

    fs::path Sessions() const { return Root / "sessions"; }
};

double WalkSeconds(const fs::path& root) {
    const auto start = Clock::now();
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    benchmark::DoNotOptimize(files);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ListingSeconds(app::FolderPickerViewModel& picker, const fs::path& root) {
    const auto start = Clock::now();
    picker.SetRoot(QString::fromStdString(root.string()));
    while (picker.IsListing()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (picker.AllRows().size() != Folders) {
        throw std::runtime_error("the picker did not list every session folder");
    }
    return seconds;
}

// The picker's own walk alone, off the UI thread's part (the rows made and shown).
double CountSeconds(const fs::path& root, const FrameFiles& files) {
    const auto start = Clock::now();
    const auto counts = app::FolderPickerViewModel::CountFrames(root.string(), files, std::stop_token());
    benchmark::DoNotOptimize(counts.size());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double g_bestWalk = 0;
double g_bestCount = 0;
double g_bestListing = 0;

void BM_ListingAgainstWalk(benchmark::State& state) {
    static Tree tree;
    app::AppSettings settings;
    app::QtServices services;
    app::SettingsSaver saver(settings, services.Services().Dispatcher, &services.Services().Pool);
    app::AsyncRunner runner(services.Services());
    const FrameFiles files(true);
    app::FolderPickerViewModel picker(saver, runner, files, {});
    double bestWalk = 1e9;
    double bestCount = 1e9;
    double bestListing = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            bestWalk = std::min(bestWalk, WalkSeconds(tree.Sessions()));
            bestListing = std::min(bestListing, ListingSeconds(picker, tree.Sessions()));
            bestCount = std::min(bestCount, CountSeconds(tree.Sessions(), files));
        }
    }
    runner.Shutdown();
    g_bestWalk = bestWalk;
    g_bestCount = bestCount;
    g_bestListing = bestListing;
    state.counters["WalkMs"] = bestWalk * 1000;
    state.counters["ListingMs"] = bestListing * 1000;
    state.counters["Ratio"] = bestListing / bestWalk;
}
BENCHMARK(BM_ListingAgainstWalk)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintFigures(const bench::BenchTimes&) {
    const double ratio = g_bestListing / g_bestWalk;
    fmt::print("Folder picker over {} folders of {} frames: rows shown in {:.1f} ms, the plain walk {:.1f} ms "
               "(best of {}, alternating): {:.2f} times the walk, goal at most {:.1f}: {}\n",
               Folders, FramesPerFolder, g_bestListing * 1000, g_bestWalk * 1000, Rounds, ratio, Goal,
               ratio <= Goal ? "met" : "NOT met");
    fmt::print("Of the listing, the picker's walk alone: {:.1f} ms\n", g_bestCount * 1000);
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunWithQt(argc, argv, [] {}, PrintFigures);
}
