// The processor stack (FrameStacker::Stack, both passes) of 20 generated 6000 x 4000 16-bit frames, mono and RGGB,
// against reading the same 20 files in the same run. Each stack runs three times (the machine is shared) and prints
// the best of its frames per second per pass and of the integration rate (resample + accumulate of the first pass),
// with the timing keys of the fastest run; targets on a 15-core machine: first pass at least 4 frames/s, second
// pass at least 6 frames/s on mono, integration at least 0.35 Gpixel/s.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"
#include "support/SyntheticFits.h"

#include "pictures/FitsReader.h"
#include "stacking/FrameStacker.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackProgress.h"
#include "stackrecords/StackResult.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

namespace {

using namespace halvorn;

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int Frames = 20;
constexpr int Margin = 16; // frames are windows of a larger sky, shifted by up to 2 x Margin pixels
constexpr int StarCount = 3000;
constexpr int Attempts = 3;

// 20 frames cut from one sky at different places, so that each registers onto the first with a shift; a mosaic's
// shifts are even, keeping its colour cells in place.
std::vector<std::string> WriteFrames(const bench::BenchFolder& folder, bool mosaic) {
    const int skyWidth = Width + 2 * Margin, skyHeight = Height + 2 * Margin;
    std::vector<std::vector<float>> sky(1, std::vector<float>(static_cast<std::size_t>(skyWidth) * skyHeight));
    std::mt19937 random(mosaic ? 11 : 3);
    std::normal_distribution<float> noise(1000.0f, 20.0f);
    for (float& sample : sky[0]) {
        sample = std::round(noise(random));
    }
    bench::AddGaussianStars(sky, skyWidth, skyHeight, StarCount, 300, 30000);
    std::uniform_int_distribution<int> shift(0, Margin);
    std::vector<std::string> paths;
    for (int i = 0; i < Frames; ++i) {
        const int dx = 2 * shift(random), dy = 2 * shift(random);
        FitsImage image;
        image.Header = MakeCaseInsensitiveHeader();
        image.Header["EXPTIME"] = "60";
        FloatBuffer pixels(static_cast<std::size_t>(Width) * Height);
        for (int y = 0; y < Height; ++y) {
            std::copy_n(sky[0].begin() + static_cast<std::ptrdiff_t>(y + dy) * skyWidth + dx, Width,
                        pixels.begin() + static_cast<std::ptrdiff_t>(y) * Width);
        }
        if (mosaic) {
            image.Header["BAYERPAT"] = "RGGB";
            image.RawWidth = Width;
            image.Width = Width / 2;
            image.Height = Height / 2;
            image.Raw = std::move(pixels);
        } else {
            image.Width = Width;
            image.Height = Height;
            image.Data = std::move(pixels);
        }
        paths.push_back((folder / fmt::format("{}_{:02d}.fits", mosaic ? "rggb" : "mono", i)).string());
        testing::WriteSyntheticFits(paths.back(), image, testing::FitsSamples::UnsignedShort);
    }
    return paths;
}

struct Data {
    bench::BenchFolder Folder{"stack"};
    std::vector<std::string> Mono = WriteFrames(Folder, false);
    std::vector<std::string> Rggb = WriteFrames(Folder, true);
};

Data& TheData() {
    static Data data;
    return data;
}

void Stack(benchmark::State& state, const std::vector<std::string>& paths) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        double fastest = 0, firstPass = 0, secondPass = 0, integration = 0;
        std::map<std::string, double> timings;
        int used = 0;
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            const auto start = Clock::now();
            Clock::time_point second = start;
            const auto progress = [&](const StackProgress& report) {
                if (report.Phase == StackProgress::Pass::Rejecting && report.Done == 0) {
                    second = Clock::now();
                }
            };
            const StackResult result =
                FrameStacker::Stack(paths, {.Options = {.UseGpu = false}, .Progress = progress}, {});
            const auto end = Clock::now();
            used = result.UsedFrames();
            const double wall = std::chrono::duration<double>(end - start).count();
            const double pixels = static_cast<double>(result.Width) * result.Height * used;
            firstPass = std::max(firstPass, used / std::chrono::duration<double>(second - start).count());
            secondPass = std::max(secondPass, used / std::chrono::duration<double>(end - second).count());
            integration = std::max(integration, pixels / result.Timings.at("1 resample+add") / 1e9);
            if (attempt == 0 || wall < fastest) {
                fastest = wall;
                timings = result.Timings;
            }
        }
        state.SetIterationTime(fastest);
        state.counters["UsedFrames"] = used;
        state.counters["Pass1FramesPerSec"] = firstPass;
        state.counters["Pass2FramesPerSec"] = secondPass;
        state.counters["IntegrationGpxPerSec"] = integration;
        for (const auto& [key, seconds] : timings) {
            fmt::print(stderr, "  {}: {:.2f} s ({:.0f} ms a frame)\n", key, seconds, 1000 * seconds / used);
        }
    }
}

void Read(benchmark::State& state, const std::vector<std::string>& paths) {
    for (auto _ : state) {
        for (const std::string& path : paths) {
            FitsImage picture = FitsReader::Read(path, {.Pooled = true});
            benchmark::DoNotOptimize(picture.Raw.data());
            picture.Release();
        }
    }
}

void StackMono(benchmark::State& state) {
    Stack(state, TheData().Mono);
}
void StackRggb(benchmark::State& state) {
    Stack(state, TheData().Rggb);
}
void ReadMono(benchmark::State& state) {
    Read(state, TheData().Mono);
}
void ReadRggb(benchmark::State& state) {
    Read(state, TheData().Rggb);
}

BENCHMARK(StackMono)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadMono)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(StackRggb)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRggb)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndSummarise(
        argc, argv, [] { TheData(); },
        [](const bench::BenchTimes& times) {
            for (const char* kind : {"Mono", "Rggb"}) {
                const auto stack = times.find(fmt::format("Stack{}/iterations:1/manual_time", kind));
                const auto read = times.find(fmt::format("Read{}/iterations:3/real_time", kind));
                if (stack != times.end() && read != times.end()) {
                    fmt::print("{}: the fastest stack of {} frames takes {:.1f} times reading them ({:.0f} ms against "
                               "{:.0f} ms)\n",
                               kind, Frames, stack->second / read->second, stack->second, read->second);
                }
            }
        });
}
