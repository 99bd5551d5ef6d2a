// The built-in deconvolution (20 iterations, the stars' own width given) of a 6000 x 4000 mono picture with stars
// and noise, file to file, timed next to siril-cli's Richardson-Lucy ("rl", same sigma, 20 iterations) on the same
// FITS file; the goal is at most half of siril's time. The width measurement is timed on its own.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"
#include "support/PeerTool.h"

#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/Deconvolution.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int StarCount = 1500;
// The generated stars' sigma, pixels, and so their FWHM.
constexpr double StarSigma = 2;
// A Gaussian's full width at half maximum is 2 sqrt(2 ln 2), about 2.3548, times its sigma: here
// 4.71 pixels.
constexpr double StarFwhm = StarSigma * 2.3548;
// This goes only into siril's script. Apply is not given a count, so if the built-in number of
// iterations changes, this has to follow or the two no longer do equal work.
constexpr int Iterations = 20;
constexpr double Goal = 0.5;

halvorn::bench::BenchFolder& Folder() {
    static halvorn::bench::BenchFolder folder("deconvolution");
    return folder;
}

std::vector<float>& Plane() {
    static std::vector<float> plane;
    return plane;
}

// Writes the picture and siril's script, then keeps the plane for the benchmarks that work in
// memory.
void MakePicture() {
    std::vector<float> plane(Samples);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.1F, 0.002F);
    for (float& value : plane) {
        value = noise(random);
    }
    // Presents the single vector as a list of one plane without copying it.
    halvorn::bench::AddGaussianStars(std::span(&plane, 1), Width, Height, StarCount, 0.05, 0.8);
    halvorn::FitsWriter::WritePlanes(Folder() / "stars.fits", std::vector<std::span<const float>>{plane}, Width, Height);
    // Siril gets the sigma where Apply gets the FWHM; both come from StarSigma, so they describe
    // the same blur. The script also loads and saves, which makes its run file to file like
    // DeconvolveFile.
    std::ofstream(Folder() / "rl.ssf") << "requires 1.0.0\nload stars\n"
                                       << fmt::format("rl {} 0 {}\n", StarSigma, Iterations) << "save siril\n";
    // Only after the file is written, since the move empties the local vector.
    Plane() = std::move(plane);
}

void SetPixels(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Samples));
}

// Read, deconvolve and write, as the command line does.
void DeconvolveFile(benchmark::State& state) {
    for (auto _ : state) {
        const halvorn::FitsImage image = halvorn::FitsReader::Read(Folder() / "stars.fits");
        // A view into the image, which has to stay alive until Apply returns.
        const std::vector<std::span<const float>> planes{image.Data};
        const auto result = halvorn::Deconvolution::Apply(planes, Width, Height, StarFwhm, 1, {}, {});
        const std::vector<std::span<const float>> out(result.Planes.begin(), result.Planes.end());
        halvorn::FitsWriter::WritePlanes(Folder() / "mine.fits", out, Width, Height);
    }
    SetPixels(state);
}

// The same call as in DeconvolveFile without the files, so the difference between the two times is
// the cost of reading and writing.
void Deconvolve(benchmark::State& state) {
    const std::vector<std::span<const float>> planes{Plane()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::Deconvolution::Apply(planes, Width, Height, StarFwhm, 1, {}, {}));
    }
    SetPixels(state);
}

void MeasureFwhm(benchmark::State& state) {
    const std::vector<std::span<const float>> planes{Plane()};
    double fwhm = 0;
    for (auto _ : state) {
        fwhm = halvorn::Deconvolution::MeasureFwhm(planes, Width, Height);
    }
    // The stars were drawn with a width of 4.71 pixels, so this counter shows how close the
    // measurement comes.
    state.counters["Fwhm"] = fwhm;
    SetPixels(state);
}

void SirilRl(benchmark::State& state) {
    // The folder given with -d is where the script's bare names, stars and siril, are looked up
    // and saved.
    const std::vector<std::string> siril{"siril-cli", "-d", Folder().Path().string(), "-s",
                                         (Folder() / "rl.ssf").string()};
    for (auto _ : state) {
        // The time covers the whole process, including siril's start.
        halvorn::bench::RunPeerTool(siril);
    }
    SetPixels(state);
}

// For example, 900 ms against siril's 2000 ms gives 0.45 and is met; exactly 0.5 still counts as
// met. Without both times nothing is printed.
void Summarise(const halvorn::bench::BenchTimes& times) {
    const auto mine = halvorn::bench::TimeOf(times, "DeconvolveFile");
    const auto peer = halvorn::bench::TimeOf(times, "SirilRl");
    if (!mine || !peer) {
        return;
    }
    const double ratio = *mine / *peer;
    fmt::print("deconvolution: {:.0f} ms, siril rl: {:.0f} ms: {:.2f} of siril's time (goal at most {}): {}\n", *mine,
               *peer, ratio, Goal, ratio <= Goal ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv) {
    // The names given here are the keys Summarise looks up, so renaming DeconvolveFile or SirilRl
    // in one place only would silently drop the summary.
    benchmark::RegisterBenchmark("DeconvolveFile", DeconvolveFile)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SirilRl", SirilRl)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Deconvolve", Deconvolve)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MeasureFwhm", MeasureFwhm)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    return halvorn::bench::RunAndSummarise(argc, argv, MakePicture, Summarise);
}
