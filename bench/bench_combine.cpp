// Three 6000 x 4000 mono stacks (red, green, blue with their own skies and noise) made into a colour picture file
// to file as hvtool combine does it (read the three, find the anchor's stars, combine without the catalogue,
// stretch, write the linear planes and the 16-bit TIFF), timed next to plain reads and writes of the three inputs
// (what hvtool fits-copy does for each); the goal is at most 3.5 times the copies. The RGB and LRGB combinations
// are also timed in memory, and the anchor's star search alone.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"

#include "colour/ColourCombine.h"
#include "common/NumberCulture.h"
#include "common/PartFile.h"
#include "edit/TiffWriter.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/PictureAlign.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int StarCount = 1500;
constexpr double Goal = 3.5;
// MakeStacks walks this up to its closing zero. The order also decides which random numbers each
// plane gets, so reordering it changes the pictures.
constexpr const char* Roles = "LRGB";

halvorn::bench::BenchFolder& Folder() {
    static halvorn::bench::BenchFolder folder("combine");
    return folder;
}

// The planes by role, filled by MakeStacks. Readers use at(), which throws for a role that was not
// made.
std::map<char, std::vector<float>>& Planes() {
    static std::map<char, std::vector<float>> planes;
    return planes;
}

std::string FileOf(char role) {
    return (Folder() / fmt::format("{}.fits", role)).string();
}

void MakeStacks() {
    // The mean sky level and the noise's standard deviation for each role.
    const std::map<char, std::pair<float, float>> skies{
        {'L', {0.30F, 0.002F}}, {'R', {0.12F, 0.004F}}, {'G', {0.10F, 0.003F}}, {'B', {0.08F, 0.005F}}};
    // One generator runs on through all the roles, so no two planes share the same noise.
    std::mt19937 random(5);
    for (const char* role = Roles; *role != 0; ++role) {
        std::vector<std::vector<float>> plane(1, std::vector<float>(Samples));
        std::normal_distribution<float> noise(skies.at(*role).first, skies.at(*role).second);
        for (float& value : plane[0]) {
            value = noise(random);
        }
        halvorn::bench::AddGaussianStars(plane, Width, Height, StarCount, 0.05, 0.8);
        const std::span<const float> spans[] = {plane[0]};
        // Luminance gets no file because the file benchmarks read only red, green and blue; it
        // serves the LRGB combination in memory.
        if (*role != 'L') {
            halvorn::FitsWriter::WritePlanes(FileOf(*role), spans, Width, Height);
        }
        // The move comes last, because the span handed to the writer looks into this vector.
        Planes()[*role] = std::move(plane[0]);
    }
}

void SetPixels(benchmark::State& state, int planes) {
    // Three planes make 72 million items per iteration, so the rates stay comparable between
    // combinations of different plane counts.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * planes *
                            static_cast<std::int64_t>(Samples));
}

// Shared by the file and the memory benchmarks, so both include the star search in their time. The
// planes must hold the palette's anchor role, or at() throws.
halvorn::ColourCombineResult Combine(halvorn::ColourPalette palette, const halvorn::ColourCombine::Planes& planes) {
    const halvorn::ColourCombine combine(nullptr, nullptr, halvorn::NumberCulture::Invariant());
    const std::vector<std::span<const float>> anchor{planes.at(halvorn::Palettes::AnchorRole(palette))};
    const std::vector<halvorn::Star> stars = halvorn::PictureAlign::FindStars(anchor, Width, Height);
    return combine.Combine(palette, planes, Width, Height, stars, std::nullopt, std::nullopt, {});
}

void CombineRgbFiles(benchmark::State& state) {
    for (auto _ : state) {
        // The images own the samples and the planes only point into them, so the images have to
        // live until the combination is done. A map leaves its elements in place as others are
        // added, which keeps the earlier spans valid.
        std::map<char, halvorn::FitsImage> images;
        halvorn::ColourCombine::Planes planes;
        for (const char role : {'R', 'G', 'B'}) {
            images.emplace(role, halvorn::FitsReader::Read(FileOf(role)));
            planes[role] = std::span<const float>(images.at(role).Data.data(), images.at(role).Data.size());
        }
        const halvorn::ColourCombineResult result = Combine(halvorn::ColourPalette::Rgb, planes);
        // These are views into the result, which must therefore outlive the write.
        const std::vector<std::span<const float>> linear(result.Linear.begin(), result.Linear.end());
        halvorn::FitsWriter::WritePlanes(Folder() / "linear.fits", linear, Width, Height);
        // The TIFF writer must use the path it is handed, not the final name, which is left to
        // WriteThroughPart.
        halvorn::WriteThroughPart(Folder() / "stretched.tif",
                                  [&](const std::filesystem::path& part) { halvorn::TiffWriter::Write(part, result.Image); });
    }
    SetPixels(state, 3);
}

// The peer reads and writes the same three inputs one after the other. Each copy overwrites the
// last under one name, and only one image is held at a time, where the combination holds three.
void CopyFiles(benchmark::State& state) {
    for (auto _ : state) {
        for (const char role : {'R', 'G', 'B'}) {
            const halvorn::FitsImage image = halvorn::FitsReader::Read(FileOf(role));
            const std::span<const float> spans[] = {std::span<const float>(image.Data.data(), image.Data.size())};
            halvorn::FitsWriter::WritePlanes(Folder() / "copy.fits", spans, Width, Height);
        }
    }
    SetPixels(state, 3);
}

void CombineInMemory(benchmark::State& state, halvorn::ColourPalette palette) {
    halvorn::ColourCombine::Planes planes;
    for (const char role : halvorn::Palettes::Roles(palette)) {
        // A view of the shared plane, not a copy. It is taken before the loop, so the timing holds
        // the combination alone.
        planes[role] = Planes().at(role);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Combine(palette, planes));
    }
    SetPixels(state, static_cast<int>(planes.size()));
}

// The anchor's star search alone, the one step of the combination that the catalogue-free balance needs beyond the
// planes.
void FindAnchorStars(benchmark::State& state) {
    // Green is named directly here, while Combine asks AnchorRole, so a change of anchor there
    // does not reach this benchmark.
    const std::vector<std::span<const float>> anchor{Planes().at('G')};
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::PictureAlign::FindStars(anchor, Width, Height));
    }
    SetPixels(state, 1);
}

void Summarise(const halvorn::bench::BenchTimes& times) {
    const auto mine = halvorn::bench::TimeOf(times, "CombineRgbFiles");
    const auto peer = halvorn::bench::TimeOf(times, "CopyFiles");
    // The ratio needs both times, so a run filtered to one of them prints no summary.
    if (!mine || !peer) {
        return;
    }
    const double ratio = *mine / *peer;
    // The verdict uses the unrounded ratio: 700 ms against 200 ms is exactly 3.5 and met, while
    // 3.504 prints as 3.50 and is missed.
    fmt::print("combine: {:.0f} ms, copies: {:.0f} ms: {:.2f} times the copies (goal at most {}): {}\n", *mine,
               *peer, ratio, Goal, ratio <= Goal ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("CombineRgbFiles", CombineRgbFiles)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CopyFiles", CopyFiles)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    // The palette is passed on to CombineInMemory as its second argument, so one function serves
    // both registrations.
    benchmark::RegisterBenchmark("CombineRgb", CombineInMemory, halvorn::ColourPalette::Rgb)
        ->Iterations(2)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CombineLrgb", CombineInMemory, halvorn::ColourPalette::Lrgb)
        ->Iterations(2)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FindAnchorStars", FindAnchorStars)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return halvorn::bench::RunAndSummarise(argc, argv, MakeStacks, Summarise);
}
