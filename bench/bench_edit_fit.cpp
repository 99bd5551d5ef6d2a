// The picture editor's layer work on a 6000 x 4000 colour stack: building a layer (binning and peak), the sky fit
// from the preview planes, the star fit of a stars layer and a 30-degree rotation, each timed next to reading the
// same stack from a 32-bit float FITS file in the same run. The goals: each fit at most 40 ms and half the read
// time, the layer at most the read time. The ratios are printed at the end.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"

#include "edit/EditPipeline.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <random>
#include <span>
#include <vector>

namespace {

using halvorn::EditLayer;
using halvorn::EditPipeline;

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int PreviewSize = 1600;
constexpr int StarCount = 600;

// A colour stack (or its stars alone): sky, noise and Gaussian stars, red and blue sky off green.
EditLayer::PlaneList Stack(bool starsOnly) {
    const float skies[3] = {0.06f, 0.05f, 0.045f};
    EditLayer::PlaneList planes(3, std::vector<float>(Samples));
    for (int p = 0; p < 3; ++p) {
        std::mt19937 random(static_cast<std::uint32_t>(p + 1));
        std::normal_distribution<float> noise(starsOnly ? 0.002f : skies[p], starsOnly ? 0.0003f : 0.002f);
        for (float& value : planes[p]) {
            value = noise(random);
        }
    }
    halvorn::bench::AddGaussianStars(planes, Width, Height, StarCount, 0.01, 0.9);
    return planes;
}

struct Data {
    halvorn::bench::BenchFolder Folder{"edit-fit"};
    std::filesystem::path Path = Folder / "stack.fits";
    std::shared_ptr<EditLayer::PlaneSet> Planes;
    std::shared_ptr<EditLayer> Picture;
    std::shared_ptr<EditLayer> Stars;

    Data() {
        auto planes = Stack(false);
        const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        halvorn::FitsWriter::WritePlanes(Path, spans, Width, Height);
        Planes = std::make_shared<EditLayer::PlaneSet>(std::move(planes));
        Picture = std::make_shared<EditLayer>(Planes, Width, Height, PreviewSize, false);
        Stars = std::make_shared<EditLayer>(Stack(true), Width, Height, PreviewSize, true);
    }
};

Data& TheData() {
    static Data data;
    return data;
}

void Read(benchmark::State& state) {
    for (auto _ : state) {
        const halvorn::FitsImage picture = halvorn::FitsReader::Read(TheData().Path);
        benchmark::DoNotOptimize(picture.Planes.data());
    }
}

void BuildLayer(benchmark::State& state) {
    for (auto _ : state) {
        const EditLayer layer(TheData().Planes, Width, Height, PreviewSize, false);
        benchmark::DoNotOptimize(layer.Peak());
    }
}

void FitSky(benchmark::State& state) {
    EditPipeline pipeline(TheData().Picture);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline.FitSky(*TheData().Picture, pipeline.Look(), false));
    }
}

void FitStars(benchmark::State& state) {
    EditPipeline pipeline(TheData().Picture);
    pipeline.SetStars(TheData().Stars);
    pipeline.FitOf(halvorn::LayerKind::Sky);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline.FitStars(*TheData().Stars, pipeline.StarsLook()));
    }
}

void Rotate(benchmark::State& state) {
    for (auto _ : state) {
        const auto rotated = EditLayer::RotatePlanes(TheData().Picture->Planes(), Width, Height, 30, false);
        benchmark::DoNotOptimize(rotated.Planes.data());
    }
}

BENCHMARK(Read)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BuildLayer)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FitSky)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FitStars)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints each time (milliseconds, the unit the benchmarks report in) next to the read time of the same run.
void PrintRatios(const halvorn::bench::BenchTimes& times) {
    const auto read = times.find("Read/real_time");
    if (read == times.end()) {
        return;
    }
    for (const char* name : {"BuildLayer", "FitSky", "FitStars", "Rotate"}) {
        const auto time = times.find(fmt::format("{}/real_time", name));
        if (time != times.end()) {
            fmt::print("{:>10}: {:.1f} ms, {:.2f} of the {:.1f} ms read\n", name, time->second,
                       time->second / read->second, read->second);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunAndSummarise(
        argc, argv, [] { TheData(); }, PrintRatios);
}
