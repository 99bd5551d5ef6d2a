// Blind plate solving of the 32 real M 94 frames of osc-m94 with the Tycho-2 star database that scripts/build-stardb
// writes: each frame read, measured and solved as the program does it (the solving service, from the frame's
// measured stars), next to astrometry.net's solve-field in the same run, blind, with the same Tycho-2 index files (the
// folder scripts/build-stardb unpacks them into) and at most 60 s of processor time a frame. solve-field cannot read
// tile-compressed files, so each frame is restored to plain FITS by funpack before the timing. Prints both times
// per frame and the ratio of their medians; the goal: 32 of 32 solved, at least 10 times faster than solve-field.
#include "measure/FrameAnalyzer.h"
#include "measure/FrameResult.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/PeerTool.h"
#include "workflow/PlateSolving.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace {

using namespace halvorn;
using Clock = std::chrono::steady_clock;

// Used only in the heading of the printed table, for comparing the centres by eye; neither solver
// is given the position, so both solve blind.
constexpr double M94RaDeg = 192.7775;
constexpr double M94DecDeg = 41.1168;
constexpr double PeerCpuLimitSeconds = 60;

// One row of the printed table. Each benchmark fills its own half, so a half whose benchmark was
// filtered out or skipped keeps its empty time and prints as "-".
struct FrameTimes {
    std::string Name{};
    std::optional<double> OursMs{}; // absent until timed
    bool OursSolved = false;
    std::string OursCentre{};
    std::optional<double> PeerMs{};
    bool PeerSolved = false;
};

// Parallel lists: g_times[i] belongs to g_frames[i]. Prepare fills both, and the benchmarks index
// them without a check, so their lengths and order must stay the same.
std::vector<std::filesystem::path> g_frames;
std::vector<FrameTimes> g_times;

// The environment variable replaces the default cache folder. Nothing is checked here; the caller
// tests that the folder exists.
std::filesystem::path IndexFolder() {
    const char* cache = std::getenv("HALVORN_STARDB_CACHE");
    return std::filesystem::path(cache != nullptr ? cache : "/var/cache/halvorn-stardb") / "index";
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Prepare() {
    const std::filesystem::path folder = std::filesystem::path(HALVORN_SHARED_DATA) / "osc-m94";
    std::error_code error;
    // With the error code, a folder that can't be opened gives an empty loop instead of an
    // exception; g_frames stays empty and both benchmarks skip themselves.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        g_frames.push_back(entry.path());
    }
    // Directory order is unspecified, so the sort must come before the rows are made from the
    // list; it also puts the table in name order.
    std::sort(g_frames.begin(), g_frames.end());
    for (const auto& frame : g_frames) {
        g_times.push_back({.Name = frame.filename().string()});
    }
}

void BM_SolveRealOurs(benchmark::State& state) {
    if (g_frames.empty() || !std::filesystem::exists(HALVORN_TYCHO2_DATABASE)) {
        state.SkipWithError("the osc-m94 frames or the Tycho-2 star database (scripts/build-stardb) are absent");
        // SkipWithError doesn't leave the function, so the return is needed.
        return;
    }
    // Loaded once ahead of the timed loop, so opening the database is not part of any frame's
    // time.
    PlateSolving solving;
    if (!solving.LoadFile(HALVORN_TYCHO2_DATABASE)) {
        state.SkipWithError("the Tycho-2 star database could not be opened");
        return;
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < g_frames.size(); ++i) {
            // The library reports only one time for the whole pass; the table and the medians need
            // one per frame, hence a separate clock.
            const auto start = Clock::now();
            FitsImage image = FitsReader::Read(g_frames[i], {.Pooled = true});
            FrameResult frame = FrameAnalyzer::Analyze(image, g_frames[i].string());
            solving.Solve(frame, &image);
            // Comes after Solve, which is still handed the image, and before the clock is read, so
            // releasing counts towards the frame's time.
            image.Release();
            g_times[i].OursMs = MillisecondsSince(start);
            g_times[i].OursSolved = frame.Plate.has_value();
            if (frame.Plate) {
                g_times[i].OursCentre = fmt::format("{:.4f} {:+.4f}", frame.Plate->RaDeg, frame.Plate->DecDeg);
            }
        }
    }
}
// A single pass, since a second one would overwrite the time of every frame.
BENCHMARK(BM_SolveRealOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SolveRealSolveField(benchmark::State& state) {
    if (g_frames.empty() || !std::filesystem::is_directory(IndexFolder())) {
        state.SkipWithError("the osc-m94 frames or the Tycho-2 index files (scripts/build-stardb) are absent");
        return;
    }
    const bench::BenchFolder work("solve-real");
    const auto config = work.Path() / "astrometry.cfg";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // solve-field reads it.
    std::ofstream(config) << "add_path " << IndexFolder().string() << "\nautoindex\n";
    for (auto _ : state) {
        for (std::size_t i = 0; i < g_frames.size(); ++i) {
            // Unpacking is kept out of both measures: the library's timer is paused, and the
            // frame's own clock starts only after it resumes.
            state.PauseTiming();
            const auto plain = work.Path() / fmt::format("frame{:02}.fit", i);
            bench::RunPeerTool({"funpack", "-O", plain.string(), g_frames[i].string()});
            state.ResumeTiming();
            const auto start = Clock::now();
            try {
                bench::RunPeerTool({"solve-field", "--config", config.string(), "--no-plots", "--overwrite",
                                    "--cpulimit", fmt::format("{}", PeerCpuLimitSeconds), "--dir",
                                    (work.Path() / "out").string(), plain.string()});
            } catch (const std::exception&) {
                // A failed run counts as unsolved after the time it took.
            }
            g_times[i].PeerMs = MillisecondsSince(start);
            // Success is judged by the marker file solve-field leaves for a solved field, not by
            // how the run ended. Frame 3 is unpacked to frame03.fit, and its marker is
            // out/frame03.solved.
            g_times[i].PeerSolved = std::filesystem::exists(work.Path() / "out" / fmt::format("frame{:02}.solved", i));
        }
    }
}
BENCHMARK(BM_SolveRealSolveField)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Takes a copy, as it sorts the values. An even count averages the two middle ones: {4, 1, 3, 2}
// sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5. An empty list has no median and must return
// before the indexing.
std::optional<double> Median(std::vector<double> values) {
    if (values.empty()) {
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Works from g_times alone, because the library's totals hold no times per frame. Unsolved frames
// count in the medians with the time they took.
void Summarise(const bench::BenchTimes&) {
    std::vector<double> ours;
    std::vector<double> peer;
    int oursSolved = 0;
    int peerSolved = 0;
    fmt::print("\n{:<48} {:>10} {:>22} {:>12} {:>7}\n", "frame", "ours ms",
               "centre (M 94 at " + fmt::format("{:.2f} {:+.2f})", M94RaDeg, M94DecDeg), "solve-field", "solved");
    for (const FrameTimes& frame : g_times) {
        if (frame.OursMs) {
            ours.push_back(*frame.OursMs);
            oursSolved += frame.OursSolved;
        }
        if (frame.PeerMs) {
            peer.push_back(*frame.PeerMs);
            peerSolved += frame.PeerSolved;
        }
        fmt::print("{:<48} {:>10} {:>22} {:>12} {:>7}\n", frame.Name,
                   frame.OursMs ? fmt::format("{:.1f}", *frame.OursMs) : "-",
                   frame.OursSolved ? frame.OursCentre : "unsolved",
                   frame.PeerMs ? fmt::format("{:.0f}", *frame.PeerMs) : "-",
                   frame.PeerMs ? (frame.PeerSolved ? "yes" : "no") : "-");
    }
    const auto oursMedian = Median(ours);
    const auto peerMedian = Median(peer);
    // Counted out of all frames found, whereas the solve-field line counts out of the frames it
    // was timed on.
    fmt::print("ours: {} of {} solved, median {} ms\n", oursSolved, g_times.size(),
               oursMedian ? fmt::format("{:.1f}", *oursMedian) : "-");
    fmt::print("solve-field: {} of {} solved, median {} ms\n", peerSolved, peer.size(),
               peerMedian ? fmt::format("{:.0f}", *peerMedian) : "-");
    // Needs both medians, so a run of only one benchmark prints no ratio. Medians of 6000 ms and
    // 400 ms would print 15.0, which meets the goal.
    if (oursMedian && peerMedian && *oursMedian > 0) {
        fmt::print("ratio of the medians (solve-field / ours): {:.1f} (goal: at least 10)\n",
                   *peerMedian / *oursMedian);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Prepare has to run before the benchmarks, which skip themselves while g_frames is empty, and
    // Summarise after them, once the rows are filled.
    return bench::RunAndSummarise(argc, argv, Prepare, Summarise);
}
