// The live reviews on 2400-pixel pictures: the blend's preparation and renders, the crop's and the star stretch's
// preparation and renders, timed next to drawing the blend's reduced before planes alone (what the review's own
// picture costs); the goal is a blend render at most 4 times that drawing.
#include "support/BenchTimes.h"

#include "colour/HaBlendOptions.h"
#include "common/NumberCulture.h"
#include "edit/StarStretchOptions.h"
#include "workflow/reviews/BlendReview.h"
#include "workflow/reviews/CropReviewSession.h"
#include "workflow/reviews/Reviews.h"
#include "workflow/reviews/StarStretchReview.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int Width = 2400;
constexpr int Height = 1600;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr double Goal = 4.0;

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
    for (std::size_t i = 0; i < Samples; i += 7919) {
        plane[i] += 0.5f;
    }
    return plane;
}

halvorn::PictureMap& Inputs() {
    static halvorn::PictureMap inputs;
    return inputs;
}

void MakePictures() {
    Inputs()["rgb"] = halvorn::WorkPicture::Of(
        "rgb", {Field(0.1f, 0.02f, 1), Field(0.1f, 0.01f, 2), Field(0.1f, 0.01f, 3)}, Width, Height, false);
    Inputs()["ha"] = halvorn::WorkPicture::Of("ha", {Field(0.05f, 0.2f, 4)}, Width, Height, false, {{"k", 1.0}});
    Inputs()["in"] = Inputs()["rgb"];
}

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
    const auto review = halvorn::BlendReview::Prepare(Inputs(), halvorn::NumberCulture::Invariant(), {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(review->Render(BlendSettings(), {}, {}));
    }
}

void BeforePicture(benchmark::State& state) {
    const auto planes = Inputs()["rgb"]->GetPlanes();
    const int factor = halvorn::Reviews::ReductionFactor(Width);
    std::vector<std::vector<float>> reduced;
    int width = 0;
    int height = 0;
    for (const auto& plane : planes) {
        auto one = halvorn::Reviews::Reduce(plane, Width, Height, factor);
        width = one.Width;
        height = one.Height;
        reduced.push_back(std::move(one.Plane));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::Reviews::Picture(reduced, width, height, std::nullopt));
    }
}

void CropPrepare(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::CropReviewSession::Prepare(Inputs(), {}));
    }
}

void StarStretchRender(benchmark::State& state) {
    halvorn::PictureMap inputs{{"in", Inputs()["ha"]}, {"sky", Inputs()["rgb"]}};
    inputs["in"] = halvorn::WorkPicture::Of("stars", Inputs()["rgb"]->GetPlanes(), Width, Height, true);
    const auto review = halvorn::StarStretchReview::Prepare(inputs, {});
    const auto settings = halvorn::StepOptions::Of(halvorn::StarStretchReview::DefaultStretch());
    for (auto _ : state) {
        benchmark::DoNotOptimize(review->Render(settings, {}, {}));
    }
}

void Summarise(const halvorn::bench::BenchTimes& times) {
    const auto render = halvorn::bench::TimeOf(times, "BlendRender");
    const auto picture = halvorn::bench::TimeOf(times, "BeforePicture");
    if (render && picture) {
        const double ratio = *render / *picture;
        fmt::print("blend render: {:.1f} ms, its before picture: {:.1f} ms: {:.2f} times (goal at most {}): {}\n",
                   *render, *picture, ratio, Goal, ratio <= Goal ? "met" : "missed");
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BlendPrepare", BlendPrepare)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BlendRender", BlendRender)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BeforePicture", BeforePicture)
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CropPrepare", CropPrepare)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StarStretchRender", StarStretchRender)
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return halvorn::bench::RunAndSummarise(argc, argv, MakePictures, Summarise);
}
