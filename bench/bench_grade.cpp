// Session grading of 2,000 measured frames in 20 sessions (four targets on five nights, two cameras, each session
// 100 frames across a meridian flip, with star lists as a scan keeps them): both grading passes as the program
// reruns them when frames arrive, first on fresh records (every pier side measured for transparency) and then
// again on the same records (as when thresholds change: the transparency is kept). Next to it, the measurement of
// generated 6000 x 4000 frames, several at once as a scan measures them, from which the time to measure all 2,000
// frames is estimated. The goal: grading takes a small fraction of the measurement's time.
#include "common/NumberCulture.h"
#include "grading/SessionRules.h"
#include "measure/FrameAnalyzer.h"
#include "measure/FrameResult.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/BusySky.h"
#include "support/FrameList.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace halvorn;

constexpr int Targets = 4;
constexpr int Nights = 5;
constexpr int FramesPerSession = 100;
constexpr int FrameCount = Targets * Nights * FramesPerSession;
constexpr int FlipAt = 60; // frames before the meridian flip
constexpr int FieldWidth = 6000;
constexpr int FieldHeight = 4000;
constexpr int MapRows = 16; // 256-pixel tiles of the field
constexpr int MapCols = 24;
constexpr int MeasuredBatch = 8;      // frames measured at once for the comparison
constexpr int ProcessorsLeftFree = 1; // as a scan leaves one for the program's window

// A target's field: star positions and fluxes, the same every night.
std::vector<Star> FieldOf(int target, int count) {
    std::mt19937_64 random(static_cast<std::uint64_t>(target) + 1);
    std::uniform_real_distribution<double> x(20, FieldWidth - 20);
    std::uniform_real_distribution<double> y(20, FieldHeight - 20);
    std::uniform_real_distribution<double> logFlux(std::log(3e4), std::log(3e6));
    std::vector<Star> stars;
    for (int i = 0; i < count; ++i) {
        const double flux = std::exp(logFlux(random));
        stars.push_back(Star{.X = x(random), .Y = y(random), .Flux = flux, .Fwhm = 4, .ApFlux = 0.95 * flux});
    }
    return stars;
}

// One measured frame of a session: dithered, its stars a little dimmer at higher airmass, now and then through
// cloud, its focus drifting slowly; the star list trimmed as a scan of 2,000 frames trims it.
FrameResult MeasuredFrame(int target, int night, int index, const std::vector<Star>& field, std::mt19937_64& random) {
    std::normal_distribution<double> noise(0, 1);
    const bool west = index >= FlipAt;
    const double airmass = 1.05 + 0.6 * std::pow((index - 50) / 50.0, 2);
    const double transparency = (index % 37 == 11 ? 0.55 : 1.0) * std::pow(10, -0.4 * 0.18 * (airmass - 1));
    const double dx = 3 * noise(random);
    const double dy = 3 * noise(random);
    FrameResult frame;
    frame.Path = fmt::format("/nights/{}/target{}/light_{:03}.fits", night, target, index);
    frame.Measured = true;
    frame.Instrument = target < 2 ? "Cam A" : "Cam B";
    frame.PixelScale = target < 2 ? 0.7812 : 1.2031;
    frame.Object = fmt::format("Target {}", target);
    frame.Filter = "L";
    frame.ExpTime = "120";
    const int minutes = 21 * 60 + 3 * index;
    frame.DateObs =
        fmt::format("2026-03-{:02}T{:02}:{:02}:00", 10 + night + minutes / (24 * 60), minutes / 60 % 24, minutes % 60);
    frame.PierSide = west ? "West" : "East";
    frame.Airmass = airmass;
    frame.Altitude = std::asin(1 / airmass) * 180 / 3.141592653589793;
    frame.PsfFwhm = 3.0 * (1 + 0.002 * (index % 40)) + 0.05 * noise(random);
    frame.MedianFwhm = *frame.PsfFwhm + 0.3;
    frame.CoherentEllip = 0.04 + 0.01 * std::abs(noise(random));
    frame.NStars = static_cast<int>(2500 * transparency + 30 * noise(random));
    frame.UnsaturatedStars = frame.NStars - 40;
    frame.SkyLevel = 1200 + 40 * noise(random) + (index > 90 ? 600 : 0);
    frame.SkyNoise = std::sqrt(frame.SkyLevel);
    frame.BackgroundNoise = frame.SkyNoise;
    frame.HaloSpread = 0.2 + 0.01 * noise(random);
    frame.HaloGlow = 4 + 0.2 * noise(random);
    frame.WingShare = 0.12 + 0.005 * noise(random);
    frame.ShapeNoise = 0.03;
    std::vector<double> signature(12);
    for (auto& value : signature) {
        value = 0.1 + 0.02 * noise(random);
    }
    frame.ShapeSignature = signature;
    std::vector<float> map;
    for (int row = 0; row < MapRows; ++row) {
        for (int col = 0; col < MapCols; ++col) {
            map.push_back(static_cast<float>(frame.SkyLevel + 2 * row - 1.5 * col + noise(random)));
        }
    }
    frame.BackgroundMap = Grid::FromArray(std::move(map), MapRows, MapCols);
    for (const Star& star : field) {
        Star seen = star;
        seen.X += dx;
        seen.Y += dy;
        seen.Flux *= transparency * (1 + 0.02 * noise(random));
        seen.ApFlux *= transparency * (1 + 0.02 * noise(random));
        frame.Stars.push_back(seen);
    }
    return frame;
}

const std::vector<FrameResult>& MeasuredNights() {
    static const std::vector<FrameResult> frames = [] {
        const int kept = FrameAnalyzer::StarsKept(FrameCount);
        std::vector<FrameResult> all;
        all.reserve(FrameCount);
        std::mt19937_64 random(99);
        for (int target = 0; target < Targets; ++target) {
            const auto field = FieldOf(target, kept);
            for (int night = 0; night < Nights; ++night) {
                for (int i = 0; i < FramesPerSession; ++i) {
                    all.push_back(MeasuredFrame(target, night, i, field, random));
                }
            }
        }
        return all;
    }();
    return frames;
}

void Grade(std::vector<FrameResult>& frames, std::vector<FrameResult*>& pointers) {
    const RuleSettings settings;
    for (FrameResult* frame : pointers) {
        SessionRules::ApplyFrameVerdict(*frame, settings, NumberCulture::Invariant());
    }
    SessionRules::Apply(pointers, settings, {}, NumberCulture::Invariant());
    benchmark::DoNotOptimize(frames.data());
}

// Fresh records every time: nothing measured before.
void GradeFresh(benchmark::State& state) {
    int bad = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FrameResult> frames = MeasuredNights();
        std::vector<FrameResult*> pointers = testing::PointersTo(frames);
        state.ResumeTiming();
        Grade(frames, pointers);
        state.PauseTiming();
        bad = static_cast<int>(
            std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.Verdict == "bad"; }));
        frames.clear();
        state.ResumeTiming();
    }
    state.counters["bad"] = bad;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FrameCount);
}

// The same records graded again, as when the thresholds change.
void GradeAgain(benchmark::State& state) {
    std::vector<FrameResult> frames = MeasuredNights();
    std::vector<FrameResult*> pointers = testing::PointersTo(frames);
    Grade(frames, pointers);
    for (auto _ : state) {
        Grade(frames, pointers);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FrameCount);
}

// Busy 6000 x 4000 frames measured as a scan measures them: several at once, as many as PlanWorkers allows, each
// frame's own loops on every processor.
void MeasureFrames(benchmark::State& state) {
    static const bench::BenchFolder folder("grade");
    static const std::filesystem::path path = [] {
        const auto file = folder / "busy.fits";
        testing::WriteSyntheticFits(file, testing::MakeSyntheticFrame(bench::BusySkySettings({})).Image,
                                    testing::FitsSamples::UnsignedShort);
        return file;
    }();
    const int workers = FrameAnalyzer::PlanWorkers(path, ProcessorsLeftFree);
    tbb::task_arena arena(workers);
    tbb::task_arena measureArena;
    std::vector<int> stars(MeasuredBatch);
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<int>(0, MeasuredBatch, 1), [&](const tbb::blocked_range<int>& range) {
                for (int i = range.begin(); i != range.end(); ++i) {
                    stars[static_cast<std::size_t>(i)] = measureArena.execute([&] {
                        FitsImage image = FitsReader::Read(path, {.Pooled = true});
                        const FrameResult record = FrameAnalyzer::Analyze(image, path);
                        image.Release();
                        return record.NStars;
                    });
                }
            });
        });
        benchmark::DoNotOptimize(stars.data());
    }
    state.counters["workers"] = workers;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * MeasuredBatch);
}

BENCHMARK(GradeFresh)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GradeAgain)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MeasureFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

void PrintRatio(const bench::BenchTimes& times) {
    const auto fresh = times.find("GradeFresh/real_time");
    const auto again = times.find("GradeAgain/real_time");
    const auto measure = times.find("MeasureFrames/real_time");
    if (fresh == times.end() || measure == times.end()) {
        return;
    }
    // Times are in the benchmarks' unit, milliseconds.
    const double perFrame = measure->second / MeasuredBatch;
    const double measuring = perFrame * FrameCount;
    fmt::print("Grading {} measured frames takes {:.0f} ms{}; measuring them about {:.0f} s ({} x {:.0f} ms): "
               "{:.2f} % of it (goal: a small fraction)\n",
               FrameCount, fresh->second, again == times.end() ? "" : fmt::format(" ({:.0f} ms again)", again->second),
               measuring / 1000, FrameCount, perFrame, 100 * fresh->second / measuring);
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunAndSummarise(
        argc, argv, [] { MeasuredNights(); }, PrintRatio);
}
