// The whole analysis of a frame as a scan runs it (FrameScan::MeasureFrame): read into pooled buffers, described
// once, every measurement and the frame verdict, the picture given back. Generated 6000 x 4000 16-bit frames (mono,
// and an RGGB mosaic measured 2x2-binned) one at a time and 30 in a row on as many workers as
// FrameAnalyzer::PlanWorkers allows; and the real frames of osc-m94 when that folder is present. The counter
// "frames/s" is the goal: at least 8 for the mono set.
#include "common/NumberCulture.h"
#include "grading/RuleSettings.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "support/BusySky.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "workflow/FrameScan.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace halvorn;

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int StarCount = 3000;
constexpr int BatchFrames = 30;
constexpr int ProcessorsLeftFree = 1;

// A generated frame written once per run to a temporary file, removed at exit.
class GeneratedFile {
public:
    explicit GeneratedFile(bool bayer) {
        testing::SyntheticFrameSettings settings = bench::BusySkySettings({.Width = Width,
                                                                           .Height = Height,
                                                                           .StarCount = StarCount,
                                                                           .Fwhm = bayer ? 5 : 3.5,
                                                                           .Shape = testing::StarShape::Moffat,
                                                                           .Beta = 4,
                                                                           .Seed = 77});
        if (bayer) {
            settings.Bayer = testing::SyntheticBayer{.Pattern = "RGGB", .GainRed = 0.6, .GainBlue = 0.8};
        }
        m_path = std::filesystem::temp_directory_path() /
                 ("bench_analyze_" + std::to_string(::getpid()) + (bayer ? "_rggb.fits" : "_mono.fits"));
        testing::WriteSyntheticFits(m_path, testing::MakeSyntheticFrame(settings).Image,
                                    testing::FitsSamples::UnsignedShort);
    }
    ~GeneratedFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    GeneratedFile(const GeneratedFile&) = delete;
    GeneratedFile& operator=(const GeneratedFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const std::filesystem::path& FileOf(bool bayer) {
    static const GeneratedFile mono(false);
    static const GeneratedFile rggb(true);
    return bayer ? rggb.Path() : mono.Path();
}

FrameResult AnalyzeFile(const std::filesystem::path& path) {
    static const RuleSettings settings;
    return FrameScan::MeasureFrame(path, settings, NumberCulture::Invariant());
}

// Every file analysed in a parallel loop as wide as PlanWorkers of the first file.
void AnalyzeBatch(benchmark::State& state, const std::vector<std::filesystem::path>& files) {
    const int workers = FrameAnalyzer::PlanWorkers(files.front(), ProcessorsLeftFree);
    tbb::task_arena arena(workers);
    tbb::task_arena measureArena;
    std::vector<FrameResult> records(files.size());
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, files.size(), 1),
                              [&](const tbb::blocked_range<std::size_t>& range) {
                                  for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                      // Each frame's own loops run on every processor; the outer
                                      // arena only bounds the frames held at once.
                                      records[i] = measureArena.execute([&] { return AnalyzeFile(files[i]); });
                                  }
                              });
        });
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["workers"] = workers;
    state.counters["stars"] = records.front().NStars;
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(files.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AnalyzeOne(benchmark::State& state) {
    const auto& path = FileOf(state.range(0) != 0);
    int stars = 0;
    for (auto _ : state) {
        stars = AnalyzeFile(path).NStars;
    }
    state.counters["stars"] = stars;
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AnalyzeOne)->ArgName("rggb")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnalyzeBatch(benchmark::State& state) {
    const std::vector<std::filesystem::path> files(BatchFrames, FileOf(state.range(0) != 0));
    AnalyzeBatch(state, files);
}
BENCHMARK(BM_AnalyzeBatch)
    ->ArgName("rggb")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_AnalyzeRealM94(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::path(HALVORN_SHARED_DATA) / "osc-m94";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        files.push_back(entry.path());
    }
    if (files.empty()) {
        state.SkipWithError("no osc-m94 frames here");
        return;
    }
    std::sort(files.begin(), files.end());
    try {
        FitsReader::Read(files.front()).Release();
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("osc-m94 frames cannot be read yet: ") + failure.what()).c_str());
        return;
    }
    AnalyzeBatch(state, files);
}
BENCHMARK(BM_AnalyzeRealM94)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
