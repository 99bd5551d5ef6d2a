// A 6000 x 4000 colour picture lined up on another of the same field moved by (7, -5) px, file to file (read both,
// find both star lists, draw the three planes, write), timed next to a plain read and write of one of them (what
// hvtool fits-copy does); the goal is at most four times the copy. The same is timed once more as a user runs it,
// hvtool align against hvtool fits-copy, best of three runs each. The drawing of the planes is timed on its own.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"
#include "support/PeerTool.h"

#include "common/NumberCulture.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/PictureAlign.h"
#include "process/PictureAlignment.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
// One plane holds 24,000,000 samples, so three planes of four-byte floats take about 288 MB. The
// cast comes before the product, so the multiplication is done in std::size_t.
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int StarCount = 1500;
// The shift is moved minus reference: a star at (100, 200) in reference.fits lies at (107, 195) in
// moved.fits.
constexpr int ShiftX = 7;
constexpr int ShiftY = -5;
constexpr double Goal = 4.0;

// Made on first use and kept until the program exits, so the pictures written before the timing
// are still there for each benchmark that reads them.
halvorn::bench::BenchFolder& Folder() {
    static halvorn::bench::BenchFolder folder("align");
    return folder;
}

// Filled by MakePictures with the moved picture's planes and empty until then, so DrawPlanes must
// run after it.
std::vector<std::vector<float>>& Planes() {
    static std::vector<std::vector<float>> planes;
    return planes;
}

// The spans only view the planes, which must each hold Width x Height samples.
void Write(const std::string& name, const std::vector<std::vector<float>>& planes) {
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    halvorn::FitsWriter::WritePlanes(Folder() / name, spans, Width, Height);
}

// The fixed seed repeats the same noise on every run of a build, and one generator runs through
// all three planes, so their noise differs.
void MakePictures() {
    std::vector<std::vector<float>> planes(3, std::vector<float>(Samples));
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.1F, 0.002F);
    for (auto& plane : planes) {
        for (float& value : plane) {
            value = noise(random);
        }
    }
    halvorn::bench::AddGaussianStars(planes, Width, Height, StarCount, 0.05, 0.8);
    Write("reference.fits", planes);
    // Pixels whose source falls outside the reference keep 0.1, the mean of its noise: here the
    // first 7 columns and the last 5 rows.
    std::vector<std::vector<float>> moved(3, std::vector<float>(Samples, 0.1F));
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < Height; ++y) {
            const int sourceY = y - ShiftY;
            if (sourceY < 0 || sourceY >= Height) {
                continue;
            }
            for (int x = 0; x < Width; ++x) {
                const int sourceX = x - ShiftX;
                if (sourceX >= 0 && sourceX < Width) {
                    // A shift by whole pixels copies samples unchanged, noise included, so nothing
                    // is interpolated: (107, 195) takes its value from (100, 200).
                    moved[p][static_cast<std::size_t>(y) * Width + x] =
                        planes[p][static_cast<std::size_t>(sourceY) * Width + sourceX];
                }
            }
        }
    }
    Write("moved.fits", moved);
    // The move empties the local planes, so it has to follow the write.
    Planes() = std::move(moved);
}

// Counts picture positions, not samples of all three planes: 3 iterations give 72,000,000 items.
// Called after the loop, when the iteration count is final.
void SetPixels(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Samples));
}

// The spans point into the image's planes, so the image must outlive them.
std::vector<std::span<const float>> Spans(const halvorn::FitsImage& image) {
    std::vector<std::span<const float>> spans;
    for (const auto& plane : image.Planes) {
        spans.emplace_back(plane);
    }
    return spans;
}

// Everything inside the loop is timed: two reads, the copies handed to Align, both star searches,
// the alignment and the write.
void AlignFile(benchmark::State& state) {
    for (auto _ : state) {
        const halvorn::FitsImage picture = halvorn::FitsReader::Read(Folder() / "moved.fits");
        const halvorn::FitsImage reference = halvorn::FitsReader::Read(Folder() / "reference.fits");
        const std::vector<std::span<const float>> planes = Spans(picture);
        std::vector<std::vector<float>> copies;
        for (const auto plane : planes) {
            copies.emplace_back(plane.begin(), plane.end());
        }
        const auto alignment = halvorn::PictureAlign::Align(
            copies, halvorn::PictureAlign::FindStars(planes, Width, Height),
            halvorn::PictureAlign::FindStars(Spans(reference), Width, Height), Width, Height,
            halvorn::NumberCulture::Invariant());
        Write("aligned.fits", alignment.Planes);
    }
    SetPixels(state);
}

// The yardstick for AlignFile: one read and one write of the same three planes, with no work
// between.
void CopyFile(benchmark::State& state) {
    for (auto _ : state) {
        const halvorn::FitsImage picture = halvorn::FitsReader::Read(Folder() / "moved.fits");
        halvorn::FitsWriter::WritePlanes(Folder() / "copy.fits", Spans(picture), Width, Height);
    }
    SetPixels(state);
}

// The best of the runs of each hvtool command, milliseconds.
std::map<std::string, double>& BestRuns() {
    static std::map<std::string, double> best;
    return best;
}

void RunHvtool(benchmark::State& state, const std::string& name, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{HVTOOL_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Infinity lets the first run set the best. Runs of 900, 850 and 870 ms leave 850, whereas the
    // benchmark's own figure averages them.
    double best = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        halvorn::bench::RunPeerTool(command);
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Stored under the name Summarise looks up; calling the same benchmark again replaces the
    // earlier value.
    BestRuns()[name] = best;
    SetPixels(state);
}

void HvtoolAlign(benchmark::State& state) {
    RunHvtool(state, "align", {"align", (Folder() / "moved.fits").string(), (Folder() / "reference.fits").string(),
                               (Folder() / "hvtool-aligned.fits").string()});
}

void HvtoolFitsCopy(benchmark::State& state) {
    RunHvtool(state, "fits-copy",
              {"fits-copy", (Folder() / "moved.fits").string(), (Folder() / "hvtool-copy.fits").string()});
}

void DrawPlanes(benchmark::State& state) {
    const std::vector<std::span<const float>> planes(Planes().begin(), Planes().end());
    const auto stars = halvorn::PictureAlign::FindStars(planes, Width, Height);
    // The reference list is the found stars moved back by the shift, so (107, 195) becomes (100,
    // 200). Finding stars once, before the loop, keeps file access and star detection out of the
    // time.
    std::vector<halvorn::Star> reference = stars;
    for (halvorn::Star& star : reference) {
        star.X -= ShiftX;
        star.Y -= ShiftY;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::PictureAlign::Align(Planes(), stars, reference, Width, Height,
                                                              halvorn::NumberCulture::Invariant()));
    }
    SetPixels(state);
}

void Summarise(const halvorn::bench::BenchTimes& times) {
    const auto mine = halvorn::bench::TimeOf(times, "AlignFile");
    const auto peer = halvorn::bench::TimeOf(times, "CopyFile");
    if (mine && peer) {
        // The unrounded ratio decides: 1200 ms against 400 ms is 3.00 and met, while 4.004 prints
        // as 4.00 yet counts as missed.
        const double ratio = *mine / *peer;
        fmt::print("align: {:.0f} ms, copy: {:.0f} ms: {:.2f} times the copy (goal at most {}): {}\n", *mine, *peer,
                   ratio, Goal, ratio <= Goal ? "met" : "missed");
    }
    const auto& best = BestRuns();
    // A benchmark left out by a filter has no entry, and at() would throw for it, so both names
    // are checked first.
    if (best.contains("align") && best.contains("fits-copy")) {
        const double ratio = best.at("align") / best.at("fits-copy");
        fmt::print("hvtool align: {:.0f} ms, hvtool fits-copy: {:.0f} ms, best of 3: {:.2f} times the copy (goal at "
                   "most {}): {}\n",
                   best.at("align"), best.at("fits-copy"), ratio, Goal, ratio <= Goal ? "met" : "missed");
    }
}

} // namespace

int main(int argc, char** argv) {
    // The registered names must match those Summarise asks for. Real time is used because work on
    // other threads or in another process would not show in the calling thread's processor time.
    benchmark::RegisterBenchmark("AlignFile", AlignFile)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CopyFile", CopyFile)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    // The three iterations here and for HvtoolFitsCopy are what the printed "best of 3" refers to,
    // so change them together.
    benchmark::RegisterBenchmark("HvtoolAlign", HvtoolAlign)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HvtoolFitsCopy", HvtoolFitsCopy)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DrawPlanes", DrawPlanes)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    return halvorn::bench::RunAndSummarise(argc, argv, MakePictures, Summarise);
}
