// The live reviews on 2400-pixel pictures: the preparation and renders of the blend, the narrowband tuning, the
// colour calibration, the crop and the star stretch, timed next to drawing the reduced before planes alone (what
// the review's own picture costs). The goal: the median of 5 renders of the blend and of the tuning each at most 4
// times the median of 5 such drawings, both measured in the same run after the benchmarks.
#include "support/BenchTimes.h"

#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandCombineOptions.h"
#include "common/NumberCulture.h"
#include "edit/StarStretchOptions.h"
#include "process/GaiaConeQuery.h"
#include "process/SpccOptions.h"
#include "workflow/reviews/BlendReview.h"
#include "workflow/reviews/ColorCalibrationReview.h"
#include "workflow/reviews/CropReviewSession.h"
#include "workflow/reviews/NarrowbandSmoothReview.h"
#include "workflow/reviews/Reviews.h"
#include "workflow/reviews/StarStretchReview.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// Builds synthetic colour and Ha pictures once, then times how long each review takes to prepare
// or to render from them. The benchmarks read the pictures from one shared map, which has to be
// filled before the first of them runs. Render benchmarks prepare their review ahead of the timed
// loop, so the two costs stay apart. After the benchmarks, the blend and tuning renders are timed
// again on their own and set against drawing the reduced colour planes.
constexpr int Width = 2400;
constexpr int Height = 1600;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr double Goal = 4.0;
constexpr int CheckedRuns = 5;

// Makes one plane in three layers: noise around the sky level with a wide Gaussian glow in the
// middle, a grid of small stars added on top, and one flat bright block. The same seed gives the
// same plane, so runs work on equal data.
std::vector<float> Field(float sky, float nebula, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(sky, 0.004f);
    std::vector<float> plane(Samples);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const double r2 = (x - 1200.0) * (x - 1200.0) + (y - 800.0) * (y - 800.0);
            plane[static_cast<std::size_t>(y) * Width + x] =
                noise(random) + static_cast<float>(nebula * std::exp(-r2 / (2 * 300.0 * 300.0)));
        }
    }
    // Round stars of many brightnesses on a grid, so that the colour calibration has stars to measure, and one
    // clipped star that sets the largest values.
    for (int cy = 40; cy < Height - 40; cy += 80) {
        for (int cx = 40; cx < Width - 40; cx += 80) {
            // Spreads the peaks over 17 levels from 0.05 to about 0.33. The star at (40, 40) gives
            // 800 % 17 = 1, so its peak is 0.05 + 0.3 / 17, about 0.068.
            const double peak = 0.05 + 0.3 * ((cx * 7 + cy * 13) % 17) / 17.0;
            // The centres stay at least 40 pixels from the borders, so this 13 x 13 box needs no
            // bounds check. At 6 pixels from the centre the star has fallen to exp(-8) of its
            // peak, so cutting it off there leaves no visible edge.
            for (int y = cy - 6; y <= cy + 6; ++y) {
                for (int x = cx - 6; x <= cx + 6; ++x) {
                    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    plane[static_cast<std::size_t>(y) * Width + x] += static_cast<float>(peak * std::exp(-r2 / 4.5));
                }
            }
        }
    }
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Assigned, not added, so the block is exactly 5.0 in every plane whatever the noise.
            // It covers x 1180 to 1184 and y 60 to 64, clear of the star boxes around it.
            plane[static_cast<std::size_t>(y + 60) * Width + x + 1180] = 5.0f;
        }
    }
    return plane;
}

// The pictures that all benchmarks here share. Code that needs a changed set works on a map of its
// own, as StarStretchRender does, so that the order of the benchmarks does not matter.
halvorn::PictureMap& Inputs() {
    static halvorn::PictureMap inputs;
    return inputs;
}

// Each plane has its own seed, so the noise differs between channels while the stars fall on the
// same pixels. The Ha glow is ten times the red one (0.2 against 0.02).
void MakePictures() {
    Inputs()["rgb"] = halvorn::WorkPicture::Of(
        "rgb", {Field(0.1f, 0.02f, 1), Field(0.1f, 0.01f, 2), Field(0.1f, 0.01f, 3)}, Width, Height, false);
    Inputs()["ha"] = halvorn::WorkPicture::Of("ha", {Field(0.05f, 0.2f, 4)}, Width, Height, false, {{"k", 1.0}});
    Inputs()["in"] = Inputs()["rgb"];
}

// Converted on the first call and kept, so the timed renders pay for the conversion at most once.
const halvorn::StepOptions& BlendSettings() {
    static const halvorn::StepOptions settings =
        halvorn::StepOptions::Of(halvorn::HaBlendOptions{}, halvorn::NumberCulture::Invariant());
    return settings;
}

void BlendPrepare(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::BlendReview::Prepare(Inputs(), halvorn::NumberCulture::Invariant(), {}));
    }
}

void BlendRender(benchmark::State& state) {
    // Prepared before the loop, so the loop times renders alone, each with the same settings.
    const auto review = halvorn::BlendReview::Prepare(Inputs(), halvorn::NumberCulture::Invariant(), {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(review->Render(BlendSettings(), {}, {}));
    }
}

// Only the two named members are set; the others keep their defaults. As with the blend, the
// converted settings are kept after the first call.
const halvorn::StepOptions& TuningSettings() {
    static const halvorn::StepOptions settings = halvorn::StepOptions::Of(
        halvorn::NarrowbandCombineOptions{.SmoothOiii = 0.5, .GainOiii = 1.5}, halvorn::NumberCulture::Invariant());
    return settings;
}

void TuningPrepare(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::NarrowbandSmoothReview::Prepare(Inputs(), halvorn::ColourPalette::Hoo, {}));
    }
}

void TuningRender(benchmark::State& state) {
    // Uses the same palette as TuningPrepare, so the two benchmarks describe the two halves of one
    // review.
    const auto review = halvorn::NarrowbandSmoothReview::Prepare(Inputs(), halvorn::ColourPalette::Hoo, {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(review->Render(TuningSettings(), {}, {}));
    }
}

// No plate solver and no catalogue: the stars are measured and the stellar locus fitted.
const halvorn::GaiaConeQuery& NoCatalogue() {
    // Static, so the returned reference stays valid for any review prepared with it.
    static const halvorn::GaiaConeQuery catalogue({.Hosts = {}, .DataFolder = std::nullopt});
    return catalogue;
}

void ColourPrepare(benchmark::State& state) {
    for (auto _ : state) {
        // The null pointer stands in the plate solver's place, and the catalogue has neither hosts
        // nor a data folder.
        benchmark::DoNotOptimize(halvorn::ColorCalibrationReview::Prepare(Inputs(), nullptr, NoCatalogue(), {}));
    }
}

void ColourRender(benchmark::State& state) {
    const auto review = halvorn::ColorCalibrationReview::Prepare(Inputs(), nullptr, NoCatalogue(), {});
    const auto settings = halvorn::StepOptions::Of(halvorn::SpccOptions{});
    for (auto _ : state) {
        benchmark::DoNotOptimize(review->Render(settings, {}, {}));
    }
}

// The colour picture's planes reduced as the reduced reviews reduce them.
const halvorn::Reviews::ReducedPlanes& ReducedColour() {
    // The reduction runs on the first call only; later drawings reuse its planes. Where that first
    // call falls inside MedianMs, the median of five keeps the one slow run from setting the
    // result.
    static const halvorn::Reviews::ReducedPlanes reduced = halvorn::Reviews::ReduceAll(
        Inputs()["rgb"]->GetPlanes(), Width, Height, halvorn::Reviews::ReductionFactor(Width));
    return reduced;
}

// Shared by the BeforePicture benchmark and the final check, so both time the same work.
void DrawBefore() {
    const auto& reduced = ReducedColour();
    benchmark::DoNotOptimize(halvorn::Reviews::Picture(reduced.Planes, reduced.Width, reduced.Height, std::nullopt));
}

void BeforePicture(benchmark::State& state) {
    for (auto _ : state) {
        DrawBefore();
    }
}

void CropPrepare(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::CropReviewSession::Prepare(Inputs(), {}));
    }
}

void StarStretchRender(benchmark::State& state) {
    // A local map, so replacing "in" below leaves the shared inputs as they are for the other
    // benchmarks.
    halvorn::PictureMap inputs{{"in", Inputs()["ha"]}, {"sky", Inputs()["rgb"]}};
    inputs["in"] = halvorn::WorkPicture::Of("stars", Inputs()["rgb"]->GetPlanes(), Width, Height, true);
    const auto review = halvorn::StarStretchReview::Prepare(inputs, {});
    const auto settings = halvorn::StepOptions::Of(halvorn::StarStretchReview::DefaultStretch());
    for (auto _ : state) {
        benchmark::DoNotOptimize(review->Render(settings, {}, {}));
    }
}

// Runs the work CheckedRuns times and returns the middle time in milliseconds. nth_element puts
// only that element in its sorted place, which is enough: 9, 4, 5, 4, 6 gives 5. Keep the count
// odd, as an even one would give the upper of the two middle values.
double MedianMs(const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < CheckedRuns; ++run) {
        const auto started = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    std::nth_element(times.begin(), times.begin() + CheckedRuns / 2, times.end());
    return times[CheckedRuns / 2];
}

// The goal itself still counts as met: 40 ms against 10 ms is 4.00 and passes, 41 ms is 4.10 and
// does not. The result is only printed.
void PrintCheck(const char* name, double renderMs, double pictureMs) {
    const double ratio = renderMs / pictureMs;
    fmt::print("{} render: median of {} {:.1f} ms, its own picture (PictureMs): median {:.1f} ms: {:.2f} times "
               "(goal at most {}): {}\n",
               name, CheckedRuns, renderMs, pictureMs, ratio, Goal, ratio <= Goal ? "met" : "NOT met");
}

// Takes fresh timings instead of the benchmark times handed in, so the check also works when a
// filter left some benchmarks out. Both reviews are prepared outside the timed work, and both are
// held against the same picture time.
void Summarise(const halvorn::bench::BenchTimes&) {
    const auto blend = halvorn::BlendReview::Prepare(Inputs(), halvorn::NumberCulture::Invariant(), {});
    const auto tuning = halvorn::NarrowbandSmoothReview::Prepare(Inputs(), halvorn::ColourPalette::Hoo, {});
    const double blendMs = MedianMs([&] { benchmark::DoNotOptimize(blend->Render(BlendSettings(), {}, {})); });
    const double tuningMs = MedianMs([&] { benchmark::DoNotOptimize(tuning->Render(TuningSettings(), {}, {})); });
    const double pictureMs = MedianMs(DrawBefore);
    PrintCheck("blend", blendMs, pictureMs);
    PrintCheck("narrowband tuning", tuningMs, pictureMs);
}

} // namespace

int main(int argc, char** argv) {
    // The iteration counts are fixed, so the library does not search for one by repeating these
    // long calls. Real time is used because CPU time by default covers only the calling thread and
    // would miss work done on others.
    benchmark::RegisterBenchmark("BlendPrepare", BlendPrepare)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BlendRender", BlendRender)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TuningPrepare", TuningPrepare)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TuningRender", TuningRender)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ColourPrepare", ColourPrepare)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ColourRender", ColourRender)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BeforePicture", BeforePicture)
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CropPrepare", CropPrepare)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StarStretchRender", StarStretchRender)
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // MakePictures is handed over as the setup step, since every benchmark body reads the map it
    // fills.
    return halvorn::bench::RunAndSummarise(argc, argv, MakePictures, Summarise);
}
