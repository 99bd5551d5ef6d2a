// The star measurements of the frame analysis on a generated 6000 x 4000 16-bit frame with about 3,000 Moffat stars
// over a sloping sky, each timed beside the star detection of the same frame (which every one of them follows).
// Each measurement should cost less than the detection; the table at the end gives every time as a share of it.
#include "measure/Ghost.h"
#include "measure/Glow.h"
#include "measure/Halo.h"
#include "measure/Hfr.h"
#include "measure/MoffatPsf.h"
#include "measure/Photometry.h"
#include "measure/StarDetector.h"
#include "measure/StarProfile.h"
#include "measure/Stats.h"
#include "support/BusySky.h"
#include "support/SyntheticFrame.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <utility>
#include <vector>

namespace {

using namespace halvorn;

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int StarCount = 3000;
constexpr std::size_t WeightedStars = 300; // the weighted shape pass keeps at most this many

// The frame and its detection, made once per run. The stars carry the weighted-shape marks the frame analysis
// would have set on its 300 brightest unsaturated stars, so the profile stack has its usual candidates.
struct Frame {
    testing::SyntheticFrame Generated;
    double Saturation = 0;
    std::vector<Star> Stars;
    double Sky = 0;
    double Size = 0;

    Frame() {
        Generated = testing::MakeSyntheticFrame(bench::BusySkySettings({.Width = Width,
                                                                        .Height = Height,
                                                                        .StarCount = StarCount,
                                                                        .Shape = testing::StarShape::Moffat,
                                                                        .Beta = 4}));
        const FitsImage& image = Generated.Image;
        const TileBackground grid = StarDetector::ComputeTileBackground(image, StarDetector::DefaultTileSize);
        Saturation = StarDetector::SaturationLevel(image, Stats::MaxOrZero(image.Data));
        Stars = StarDetector::Detect(image, grid, {.SaturationLevel = Saturation});
        Sky = Stats::Median(std::vector<double>(grid.Medians.begin(), grid.Medians.end()));
        std::vector<double> sizes;
        for (const Star& star : Stars) {
            sizes.push_back(star.Fwhm);
        }
        Size = Stats::Median(sizes);
        std::vector<Star*> unsaturated;
        for (Star& star : Stars) {
            if (!star.Saturated) {
                unsaturated.push_back(&star);
            }
        }
        std::stable_sort(unsaturated.begin(), unsaturated.end(),
                         [](const Star* a, const Star* b) { return a->Flux > b->Flux; });
        unsaturated.resize(std::min<std::size_t>(unsaturated.size(), WeightedStars));
        for (Star* star : unsaturated) {
            star->WEllip = 0.05;
        }
    }
};

const Frame& TheFrame() {
    static const Frame frame;
    return frame;
}

void Stars(benchmark::State& state, std::size_t count) {
    state.counters["stars"] = static_cast<double>(count);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
}

void Detect(benchmark::State& state) {
    const FitsImage& image = TheFrame().Generated.Image;
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<Star> stars = StarDetector::DetectWithDefaults(image);
        found = stars.size();
        benchmark::DoNotOptimize(stars.data());
    }
    Stars(state, found);
}

void HalfFluxRadius(benchmark::State& state) {
    const Frame& frame = TheFrame();
    HfrSummary summary;
    for (auto _ : state) {
        summary = Hfr::Measure(frame.Generated.Image, frame.Stars, frame.Sky, frame.Size);
        benchmark::DoNotOptimize(summary);
    }
    state.counters["hfr"] = summary.Median;
    Stars(state, frame.Stars.size());
}

void AperturePhotometry(benchmark::State& state) {
    const Frame& frame = TheFrame();
    std::vector<Star> stars = frame.Stars;
    for (auto _ : state) {
        Photometry::Measure(frame.Generated.Image, stars, frame.Size);
        benchmark::DoNotOptimize(stars.data());
    }
    Stars(state, stars.size());
}

void MoffatFit(benchmark::State& state) {
    const Frame& frame = TheFrame();
    std::optional<MoffatMeasure> measure;
    for (auto _ : state) {
        measure = MoffatPsf::Measure(frame.Generated.Image, frame.Stars, frame.Saturation);
        benchmark::DoNotOptimize(measure);
    }
    state.counters["fitted"] = measure ? measure->Count : 0;
    state.counters["fwhm"] = measure ? measure->Fwhm : 0;
    Stars(state, frame.Stars.size());
}

void ProfileStack(benchmark::State& state) {
    const Frame& frame = TheFrame();
    int stacked = 0;
    for (auto _ : state) {
        const StarProfileStack stack = StarProfile::Stack(frame.Generated.Image, frame.Stars, 12, 14, 300);
        stacked = stack.Count;
        benchmark::DoNotOptimize(stack.Picture.Pixels.data());
    }
    state.counters["stacked"] = stacked;
    Stars(state, frame.Stars.size());
}

// The frame's noise as the frame analysis passes it to the halo measure: the median of the tile noises.
double TileNoise() {
    static const double noise = [] {
        const TileBackground grid =
            StarDetector::ComputeTileBackground(TheFrame().Generated.Image, StarDetector::DefaultTileSize);
        return Stats::Median(std::vector<double>(grid.Noise.begin(), grid.Noise.end()));
    }();
    return noise;
}

void HaloRings(benchmark::State& state) {
    const Frame& frame = TheFrame();
    const double noise = TileNoise();
    HaloMeasure halo;
    for (auto _ : state) {
        halo = Halo::Measure(frame.Generated.Image, frame.Sky, noise, std::nullopt);
        benchmark::DoNotOptimize(halo);
    }
    state.counters["glow"] = halo.Glow.value_or(0);
    Stars(state, frame.Stars.size());
}

// The 91 x 91 stack of the 60 brightest stars and every measure made on it, as the frame analysis runs them.
void GhostProfile(benchmark::State& state) {
    const Frame& frame = TheFrame();
    bool ghost = false;
    for (auto _ : state) {
        const auto stack =
            Ghost::Stack(frame.Generated.Image, frame.Stars, Ghost::ProfileHalfSize, Ghost::ProfileStars, 0);
        if (!stack) {
            state.SkipWithError("no profile stack");
            break;
        }
        const auto found = Ghost::Measure(*stack, frame.Size);
        ghost = found && Ghost::Confirmed(frame.Generated.Image, frame.Stars, *stack, *found);
        benchmark::DoNotOptimize(Ghost::Smear(*stack, frame.Size));
        benchmark::DoNotOptimize(Ghost::Signature(*stack, frame.Size));
        benchmark::DoNotOptimize(Ghost::SignatureNoise(*stack, frame.Size));
        benchmark::DoNotOptimize(Ghost::WingShare(*stack, frame.Size));
        benchmark::DoNotOptimize(Ghost::Tail(*stack, frame.Size));
    }
    state.counters["ghost"] = ghost ? 1 : 0;
    Stars(state, frame.Stars.size());
}

// The stack of the 300 fainter stars that confirms a ghost (made only when one is found).
void GhostConfirmStack(benchmark::State& state) {
    const Frame& frame = TheFrame();
    for (auto _ : state) {
        const auto stack =
            Ghost::Stack(frame.Generated.Image, frame.Stars, Ghost::ProfileHalfSize, 300, Ghost::ProfileStars);
        benchmark::DoNotOptimize(stack);
    }
    Stars(state, frame.Stars.size());
}

// The 257 x 257 stack of the 40 brightest stars and the streak measure on it.
void StreakStack(benchmark::State& state) {
    const Frame& frame = TheFrame();
    std::optional<StreakMeasure> streak;
    for (auto _ : state) {
        const auto stack =
            Ghost::Stack(frame.Generated.Image, frame.Stars, Ghost::StreakHalfSize, Ghost::StreakStars, 0);
        streak = stack ? Ghost::Streak(*stack, frame.Size) : std::nullopt;
        benchmark::DoNotOptimize(streak);
    }
    state.counters["z"] = streak ? streak->Z : 0;
    Stars(state, frame.Stars.size());
}

std::vector<Star> MovedStars(const Frame& frame) {
    std::vector<Star> moved = frame.Stars;
    for (Star& star : moved) {
        star.X += 13.4;
        star.Y -= 6.2;
    }
    return moved;
}

// The translation between the frame's stars and the same stars moved, as the transparency check pairs frames.
void StarListOffset(benchmark::State& state) {
    const Frame& frame = TheFrame();
    const std::vector<Star> moved = MovedStars(frame);
    std::optional<StarOffset> offset;
    for (auto _ : state) {
        offset = Glow::Offset(frame.Stars, moved);
        benchmark::DoNotOptimize(offset);
    }
    state.counters["dx"] = offset ? offset->Dx : 0;
    Stars(state, frame.Stars.size());
}

// The same translation once on every processor at the same time, as sessions are graded in parallel: each thread
// counts votes in its own scratch, and they all share the processor caches.
void StarListOffsetEverywhere(benchmark::State& state) {
    const Frame& frame = TheFrame();
    const std::vector<Star> moved = MovedStars(frame);
    const int calls = tbb::this_task_arena::max_concurrency();
    for (auto _ : state) {
        tbb::parallel_for(0, calls, [&](int) {
            auto offset = Glow::Offset(frame.Stars, moved);
            benchmark::DoNotOptimize(offset);
        });
    }
    state.counters["calls"] = calls;
    Stars(state, frame.Stars.size());
}

BENCHMARK(Detect)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HalfFluxRadius)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AperturePhotometry)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MoffatFit)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ProfileStack)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HaloRings)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GhostProfile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GhostConfirmStack)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StreakStack)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StarListOffset)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StarListOffsetEverywhere)->UseRealTime()->Unit(benchmark::kMillisecond);

// Shows every run as usual and keeps its time per iteration for the table printed at the end.
class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_times.emplace_back(run.run_name.function_name, run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintShares() const {
        const auto detect =
            std::find_if(m_times.begin(), m_times.end(), [](const auto& entry) { return entry.first == "Detect"; });
        if (detect == m_times.end()) {
            return;
        }
        fmt::print("\n{:<22}{:>12}{:>12}   (goal: each measurement below the detection)\n", "measurement", "ms",
                   "x detection");
        for (const auto& [name, time] : m_times) {
            fmt::print("{:<22}{:>12.2f}{:>12.2f}\n", name, time, time / detect->second);
        }
    }

private:
    std::vector<std::pair<std::string, double>> m_times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TheFrame();
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintShares();
    benchmark::Shutdown();
    return 0;
}
