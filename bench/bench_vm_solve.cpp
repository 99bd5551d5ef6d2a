// Solving the frames on screen after a star database install: the 32 real M 94 frames of osc-m94, measured first
// and unsolved, solved through the sky model of the program (copied on the UI thread, solved on its pool, the
// plates handed back and applied, the event loop turning until it is done), against PlateSolving::SolveMissing of
// the same records with the same database in this thread. Both use the Tycho-2 database scripts/build-stardb
// writes. The ratio is printed at the end (goal: at most 1.2x).
#include "support/QtBench.h"

#include "measure/FrameAnalyzer.h"
#include "measure/FrameResult.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/sky/SkyPanel.h"
#include "workflow/PlateSolving.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

// The input both benchmarks share: measured, unsolved frames and one loaded star database. Ready
// turns true only when the database loads and at least one frame was measured; otherwise both
// benchmarks skip with an error instead of timing an empty run.
struct Night {
    std::vector<FrameResult> Frames;
    // Shared ownership lets the sky model hold the same loaded database the peer uses, so neither
    // side pays for loading it while timed.
    std::shared_ptr<PlateSolving> Solving = std::make_shared<PlateSolving>();
    bool Ready = false;

    Night() {
        if (!Solving->LoadFile(HALVORN_TYCHO2_DATABASE)) {
            return;
        }
        std::vector<fs::path> files;
        std::error_code error;
        // With the error code passed in, a missing folder gives an empty range instead of an
        // exception. No files are then found, Frames stays empty and Ready stays false.
        for (const auto& entry : fs::directory_iterator(fs::path(HALVORN_SHARED_DATA) / "osc-m94", error)) {
            files.push_back(entry.path());
        }
        // Directory order is unspecified, so sorting gives the frames the same order in every run.
        std::ranges::sort(files);
        for (const auto& file : files) {
            // Frames are read and measured one at a time, each image let go before the next is
            // opened, so the pictures of the whole night are never in memory together.
            FitsImage image = FitsReader::Read(file, {.Pooled = true});
            Frames.push_back(FrameAnalyzer::Analyze(image, file));
            image.Release();
        }
        Ready = !Frames.empty();
    }
};

Night& TheNight() {
    static Night night;
    return night;
}

// Each holds the count from the last iteration of its benchmark. They are printed beside the
// times, so a run that was quick only because it solved fewer frames can be told apart.
int g_peerSolved = 0;
int g_panelSolved = 0;

void PeerSolveMissing(benchmark::State& state) {
    Night& night = TheNight();
    if (!night.Ready) {
        state.SkipWithError("the osc-m94 frames or the Tycho-2 star database (scripts/build-stardb) are absent");
        return;
    }
    for (auto _ : state) {
        // Each iteration solves a new copy, which leaves the shared records unsolved; without it
        // the second iteration would find nothing missing. The copying is timed here, as the sky
        // model's own copying is in the other benchmark.
        std::vector<FrameResult> frames = night.Frames;
        g_peerSolved = night.Solving->SolveMissing(frames, {}, {});
    }
}
BENCHMARK(PeerSolveMissing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void SkyPanelSolveScanned(benchmark::State& state) {
    Night& night = TheNight();
    if (!night.Ready) {
        state.SkipWithError("the osc-m94 frames or the Tycho-2 star database (scripts/build-stardb) are absent");
        return;
    }
    // These objects are declared before the sky model that is given them, so they are destroyed
    // after it.
    app::QtServices services;
    app::AsyncRunner runner(services.Services());
    app::AppSettings settings;
    app::SettingsSaver saver(settings, services);
    const app::NightVision nightVision(false);
    const app::PanelState nothingRuns;
    // The sky model gets stand-alone callbacks in place of a window. ApplyPlates only reports how
    // many records came back and writes nothing to the night's frames, so the second iteration
    // starts from unsolved records again. No scan cache is passed.
    app::SkyPanel sky({.Runner = runner,
                       .Status = [](const QString&, bool) {},
                       .Solving = night.Solving,
                       .Cache = nullptr,
                       .Frames =
                           [&night] {
                               // Copies and Sources run in parallel: the stamp at an index belongs
                               // to the original record whose copy has the same index, so the two
                               // must be filled together.
                               app::RecordCopies copies;
                               for (const FrameResult& frame : night.Frames) {
                                   copies.Copies.push_back(frame);
                                   copies.Sources.push_back(frame.InstanceStamp());
                               }
                               return copies;
                           },
                       .ApplyPlates =
                           [](const app::RecordCopies& solved) { return static_cast<int>(solved.Copies.size()); },
                       .RefreshVerdicts = [] {},
                       .Rules = {},
                       .ReplaceMeasured = {},
                       .Settings = saver,
                       .StackShown = [] { return false; },
                       .StackSolution = [] { return std::optional<PlateSolution>(); },
                       .ShowingReference = [] { return false; },
                       .State = nothingRuns,
                       .ShownFramePicture = [] { return QImage(); },
                       .Culture = NumberCulture::Invariant(),
                       .Night = nightVision});
    for (auto _ : state) {
        // Solving goes on after this call returns, so the loop below keeps processing events until
        // the model reports it is done. The time therefore runs from the request to the end of
        // solving.
        sky.SolveScannedFramesAsync([](int solved, bool) { g_panelSolved = solved; });
        while (sky.IsSolving()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    // Comes after the timed loop and while the sky model and its settings still exist, so the
    // runner is shut down before anything it may serve is destroyed.
    runner.Shutdown();
}
// The iteration count matches the peer's, so both reported times are averages over two runs.
BENCHMARK(SkyPanelSolveScanned)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithQt(argc, argv, [] { TheNight(); },
                            [](const bench::BenchTimes& times) {
                                const auto peer = bench::TimeOf(times, "PeerSolveMissing");
                                const auto panel = bench::TimeOf(times, "SkyPanelSolveScanned");
                                // Either time can be absent, for instance when a filter picked
                                // only one benchmark, and then no ratio is printed. With 1,100 ms
                                // against 1,000 ms the line shows 1.10x.
                                if (peer && panel) {
                                    fmt::print("Sky model {:.0f} ms ({} solved), SolveMissing {:.0f} ms ({} solved): "
                                               "{:.2f}x (goal: at most 1.2x)\n",
                                               *panel, g_panelSolved, *peer, g_peerSolved, *panel / *peer);
                                }
                            });
}
