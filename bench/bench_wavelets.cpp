// The built-in wavelet noise reduction of a 6000 x 4000 picture with stars and noise, mono and colour, with the
// workflow step's settings (both separations).
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"

#include "process/DenoiseOptions.h"
#include "process/WaveletDenoise.h"

#include <benchmark/benchmark.h>

#include <random>
#include <span>
#include <vector>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
// The cast comes before the multiplication, so the product is formed in std::size_t: 6000 * 4000 =
// 24,000,000 samples a plane.
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int StarCount = 1500;

// Empty until MakePicture has added its three planes, so that must run before Denoise takes
// iterators into it.
std::vector<std::vector<float>>& Planes() {
    static std::vector<std::vector<float>> planes;
    return planes;
}

void MakePicture() {
    // The fixed seed gives the same noise each run. One generator serves all three planes in turn,
    // so their noise differs.
    std::mt19937 random(4);
    std::normal_distribution<float> noise(0.0F, 0.003F);
    const float levels[3] = {0.12F, 0.1F, 0.08F};
    for (const float level : levels) {
        std::vector<float> plane(Samples);
        for (float& value : plane) {
            value = level + noise(random);
        }
        Planes().push_back(std::move(plane));
    }
    halvorn::bench::AddGaussianStars(Planes(), Width, Height, StarCount, 0.05, 0.8);
}

const halvorn::DenoiseOptions StepOptions = halvorn::DenoiseOptions::PanelDefaults();

void Denoise(benchmark::State& state, std::size_t planeCount) {
    // The spans view the shared planes without copying them. planeCount must not exceed the three
    // planes made, as the end iterator is not checked.
    const std::vector<std::span<const float>> planes(Planes().begin(),
                                                     Planes().begin() + static_cast<std::ptrdiff_t>(planeCount));
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::WaveletDenoise::Apply(planes, Width, Height, StepOptions, {}, {}));
    }
    // Counts pixels, not samples: the colour run also reports 24 million an iteration, though it
    // is handed 72 million samples.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Samples));
}

} // namespace

int main(int argc, char** argv) {
    // The last argument reaches Denoise as planeCount.
    benchmark::RegisterBenchmark("DenoiseMono", Denoise, 1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DenoiseColour", Denoise, 3)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    return halvorn::bench::RunAndSummarise(argc, argv, MakePicture, [](const halvorn::bench::BenchTimes&) {});
}
