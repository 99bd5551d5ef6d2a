// Star detection on a generated 6000 x 4000 16-bit frame with about 3,000 stars over a sloping sky: the tile grid,
// the saturation level and the detection, against reading the same frame from a FITS file in the page cache. The
// ratio of detection time to read time is printed at the end.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/BusySky.h"

#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsReader.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace halvorn;

constexpr int Width = 6000;
constexpr int Height = 4000;

// The frame, generated once per run, and its FITS file in a temporary folder removed at exit.
struct Frame {
    testing::SyntheticFrame Generated =
        testing::MakeSyntheticFrame(bench::BusySkySettings({.Width = Width, .Height = Height}));
    bench::BenchFolder Folder{"detect"};
    std::filesystem::path File = Folder / "light.fits";

    Frame() { testing::WriteSyntheticFits(File, Generated.Image, testing::FitsSamples::UnsignedShort); }
};

const Frame& TheFrame() {
    static const Frame frame;
    return frame;
}

void Detect(benchmark::State& state) {
    const FitsImage& image = TheFrame().Generated.Image;
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<Star> stars = StarDetector::DetectWithDefaults(image);
        found = stars.size();
        benchmark::DoNotOptimize(stars.data());
    }
    state.counters["stars"] = static_cast<double>(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Width * Height);
}

// The stages of Detect on their own, to show where its time goes.
void TileStatistics(benchmark::State& state) {
    const FitsImage& image = TheFrame().Generated.Image;
    for (auto _ : state) {
        const TileBackground grid = StarDetector::ComputeTileBackground(image, StarDetector::DefaultTileSize);
        benchmark::DoNotOptimize(grid.Medians.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Width * Height);
}

void Maximum(benchmark::State& state) {
    const FitsImage& image = TheFrame().Generated.Image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Stats::MaxOrZero(image.Data));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Width * Height);
}

void StarsOnly(benchmark::State& state) {
    const FitsImage& image = TheFrame().Generated.Image;
    const TileBackground grid = StarDetector::ComputeTileBackground(image, StarDetector::DefaultTileSize);
    const double saturation = StarDetector::SaturationLevel(image, Stats::MaxOrZero(image.Data));
    for (auto _ : state) {
        const std::vector<Star> stars = StarDetector::Detect(image, grid, {.SaturationLevel = saturation});
        benchmark::DoNotOptimize(stars.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Width * Height);
}

void ReadFrame(benchmark::State& state) {
    const auto& path = TheFrame().File;
    for (auto _ : state) {
        const FitsImage picture = FitsReader::Read(path);
        benchmark::DoNotOptimize(picture.Data.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Width * Height);
}

BENCHMARK(Detect)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TileStatistics)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Maximum)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StarsOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints our time next to the reference time measured in the same run.
void PrintRatio(const halvorn::bench::BenchTimes& times) {
    const auto detect = times.find("Detect/real_time");
    const auto read = times.find("ReadFrame/real_time");
    if (detect != times.end() && read != times.end()) {
        fmt::print("Detection takes {:.2f} times the read of the same frame (goal: at most 3)\n",
                   detect->second / read->second);
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunAndSummarise(
        argc, argv, [] { TheFrame(); }, PrintRatio);
}
