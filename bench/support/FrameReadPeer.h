#pragma once

// The yardstick of the stacking benchmarks: reading a 6000 x 4000 16-bit FITS frame from the page cache, timed in
// the same run as the step it is compared with.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/SyntheticFits.h"

#include "pictures/FitsReader.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::bench {

constexpr int PeerWidth = 6000;
constexpr int PeerHeight = 4000;
constexpr std::size_t PeerSamples = static_cast<std::size_t>(PeerWidth) * PeerHeight;

// A sky of 1000 with noise of 30, the same numbers each run.
inline FloatBuffer NoisyPlane(std::uint32_t seed) {
    FloatBuffer plane(PeerSamples);
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(1000.0f, 30.0f);
    for (float& sample : plane) {
        sample = noise(random);
    }
    return plane;
}

class FrameReadPeer {
public:
    explicit FrameReadPeer(std::string_view subject) : m_folder(subject) {
        FitsImage image;
        image.Width = PeerWidth;
        image.Height = PeerHeight;
        image.Data = NoisyPlane(7);
        image.Header = MakeCaseInsensitiveHeader();
        testing::WriteSyntheticFits(Path(), image, testing::FitsSamples::UnsignedShort);
    }
    std::filesystem::path Path() const { return m_folder / "u16.fits"; }

    void Time(benchmark::State& state) const {
        for (auto _ : state) {
            FitsImage picture = FitsReader::Read(Path(), {.Pooled = true});
            benchmark::DoNotOptimize(picture.Data.data());
            picture.Release();
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * PeerSamples);
    }

private:
    BenchFolder m_folder;
};

// Prints a step's time against the read's, both by their full benchmark names, with its pixel rate.
inline void PrintAgainstRead(const BenchTimes& times, const std::string& step, const std::string& read, double pixels,
                             double target) {
    const auto mine = times.find(step);
    const auto peer = times.find(read);
    if (mine == times.end() || peer == times.end()) {
        return;
    }
    // Real times are reported in the benchmark's unit (milliseconds here).
    fmt::print("{}: {:.0f} Mpixel/s, {:.2f} of the 16-bit read's time (target at most {:.2f})\n", step,
               pixels / (mine->second * 1e3), mine->second / peer->second, target);
}

// Runs the benchmarks and prints each named step (its full benchmark name, with the most of the read's time it may
// take) against "ReadFrame/real_time".
inline int RunAgainstRead(int argc, char** argv, const std::function<void()>& prepare,
                          const std::vector<std::pair<std::string, double>>& stepTargets) {
    return RunAndSummarise(argc, argv, prepare, [&](const BenchTimes& times) {
        for (const auto& [step, target] : stepTargets) {
            PrintAgainstRead(times, step, "ReadFrame/real_time", static_cast<double>(PeerSamples), target);
        }
    });
}

} // namespace halvorn::bench
