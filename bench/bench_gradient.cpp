// The built-in gradient removal (degree 2 with the spline) and the gradient assessment of a 6000 x 4000 colour
// picture with a sky gradient, stars and noise, timed next to reading the same 32-bit FITS file from the page
// cache; the ratios of the two are printed at the end.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"

#include "common/NumberCulture.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/GradientAssessment.h"
#include "process/GradientFit.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
// The cast comes before the multiplication, so the byte counts below are also worked out in
// std::size_t.
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int StarCount = 600;

// One colour channel: a sky at `level` with a tilted, curved gradient, noise and stars.
std::vector<float> ChannelPlane(std::uint32_t seed, float level) {
    std::vector<float> plane(Samples);
    // A fixed seed gives the same noise on each run, so timings of different runs work on the same
    // pixels.
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0F, 0.002F);
    for (int y = 0; y < Height; ++y) {
        // Maps rows 0 to 3999 onto -1 to 1, as nx does for the columns.
        const float ny = 2.0F * static_cast<float>(y) / (Height - 1) - 1;
        for (int x = 0; x < Width; ++x) {
            const float nx = 2.0F * static_cast<float>(x) / (Width - 1) - 1;
            // Without noise, the first corner is level - 0.02 - 0.01 + 0.008 = level - 0.022 and
            // the opposite one level + 0.038.
            plane[static_cast<std::size_t>(y) * Width + x] =
                level + 0.02F * nx + 0.01F * ny + 0.008F * nx * nx + noise(random);
        }
    }
    halvorn::bench::AddGaussianStars(std::span(&plane, 1), Width, Height, StarCount, 0.05F, 0.8F);
    return plane;
}

// Path is initialised from Folder, so Folder must stay declared before it. Spans points into the
// pixels of Planes: a copied Picture would still view the original's memory.
struct Picture {
    halvorn::bench::BenchFolder Folder{"gradient"};
    std::filesystem::path Path = Folder / "colour.fits";
    std::vector<std::vector<float>> Planes;
    std::vector<std::span<const float>> Spans;

    Picture() {
        const float levels[3] = {0.12F, 0.1F, 0.08F};
        // Seeds 1, 2 and 3 give each channel its own noise.
        for (std::uint32_t p = 0; p < 3; ++p) {
            Planes.push_back(ChannelPlane(p + 1, levels[p]));
        }
        // Only views are made here, no pixels are copied, so the planes must not be resized
        // afterwards.
        Spans.assign(Planes.begin(), Planes.end());
        halvorn::FitsWriter::WritePlanes(Path, Spans, Width, Height);
    }
};

Picture& ThePicture() {
    static Picture picture;
    return picture;
}

void Read(benchmark::State& state) {
    for (auto _ : state) {
        const halvorn::FitsImage image = halvorn::FitsReader::Read(ThePicture().Path);
        benchmark::DoNotOptimize(image.Planes.data());
    }
    // 24,000,000 samples x 3 planes x 4 bytes = 288,000,000 bytes per iteration, the same in all
    // three benchmarks, so their throughputs compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Samples * 3 * sizeof(float)));
}

void Remove(benchmark::State& state) {
    for (auto _ : state) {
        // Works on the planes in memory, so no file reading enters this time.
        const halvorn::GradientResult result =
            halvorn::GradientFit::Remove(ThePicture().Spans, Width, Height, 2, true, false, {}, true);
        benchmark::DoNotOptimize(result.Planes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Samples * 3 * sizeof(float)));
}

void Assess(benchmark::State& state) {
    for (auto _ : state) {
        const halvorn::GradientAdvice advice = halvorn::GradientFit::Assess(
            ThePicture().Spans, Width, Height, {}, halvorn::NumberCulture::Invariant());
        benchmark::DoNotOptimize(advice.CleanSkyFraction);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Samples * 3 * sizeof(float)));
}

// UseRealTime measures wall-clock time and adds "/real_time" to the benchmark's name; PrintRatios
// looks the times up under that full name.
BENCHMARK(Read)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Remove)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Assess)->UseRealTime()->Unit(benchmark::kMillisecond);

void PrintRatios(const halvorn::bench::BenchTimes& times) {
    const auto read = times.find("Read/real_time");
    // Without a Read time, for instance when a filter left it out, there is nothing to divide by.
    if (read == times.end()) {
        return;
    }
    for (const char* name : {"Remove", "Assess"}) {
        const auto timed = times.find(fmt::format("{}/real_time", name));
        if (timed != times.end()) {
            // With 250 for Read and 500 for Remove this prints 2.00.
            fmt::print("{}: {:.2f} times the time to read the picture\n", name, timed->second / read->second);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // ThePicture builds its static on the first call; if that call came from a benchmark loop,
    // generating and writing the picture would count in its time.
    return halvorn::bench::RunAndSummarise(
        argc, argv, [] { ThePicture(); }, PrintRatios);
}
