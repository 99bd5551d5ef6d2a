// StackExport::Render of a 6000 x 4000 colour stack (three float planes with stars and a few uncovered edges),
// against reading the same stack file from the page cache in the same run. The goal is an export render at most
// twice the read's time; the ratio is printed at the end.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"
#include "support/StackReadPeer.h"

#include "display/StackExport.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace halvorn;

// Generates one synthetic stack, writes it to a temporary folder and times two benchmarks over it.
// TheData() builds the stack on its first call, which comes before either timing loop, so
// generation is not measured. ExportRender works on the decoded image and ReadStack on the file
// that image was read from, so both cover the same pixels. The closing callback finds both times
// by name and prints their ratio.
constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int StarCount = 2000;
constexpr int UncoveredRows = 40;
constexpr double Target = 2.0;

struct Data {
    bench::BenchFolder Folder{"stack-render"};
    FitsImage Stack;

    Data() {
        std::vector<std::vector<float>> planes(3, std::vector<float>(Samples));
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0.0f, 4.0f);
        const float skies[3] = {310, 400, 280};
        for (std::size_t i = 0; i < Samples; ++i) {
            // The shared draw correlates the three planes, and each adds half of a draw of its
            // own: deviations of 4 and 2 give about 4.5 per plane.
            const float shared = noise(random);
            for (std::size_t c = 0; c < 3; ++c) {
                planes[c][i] = skies[c] + shared + noise(random) * 0.5f;
            }
        }
        bench::AddGaussianStars(planes, Width, Height, StarCount, 50, 30000);
        // A registered stack leaves the rows no frame covered empty.
        for (auto& plane : planes) {
            // Runs after the stars are added, so none is left in the emptied rows: 40 x 6000 =
            // 240,000 zeros at the start of each plane.
            std::fill(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(UncoveredRows) * Width, 0.0f);
        }
        const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        const FitsWriter::Cards cards{{"XKGAINR", "1.3"}, {"XKGAING", "1"}, {"XKGAINB", "0.9"}};
        FitsWriter::WritePlanes(Path(), spans, Width, Height, &cards);
        Stack = FitsReader::Read(Path());
    }

    std::filesystem::path Path() const { return Folder / "stack.fits"; }
};

Data& TheData() {
    static Data data;
    return data;
}

void ExportRender(benchmark::State& state) {
    const Data& data = TheData();
    for (auto _ : state) {
        const StretchedImage image = StackExport::Render(data.Stack, 0, 2400);
        benchmark::DoNotOptimize(image.Pixels.data());
    }
    // Counts pixels, not plane values: 24 million per render, the same count that ReadStack passes
    // on.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Samples));
}

void ReadStack(benchmark::State& state) {
    halvorn::bench::TimeStackRead(state, TheData().Path(), static_cast<std::int64_t>(Samples));
}

// Wall time also counts work done on other threads, and it appends "/real_time" to the name that
// main looks up.
BENCHMARK(ExportRender)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStack)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndSummarise(
        argc, argv, [] { TheData(); },
        [](const bench::BenchTimes& times) {
            const auto render = times.find("ExportRender/real_time");
            const auto read = times.find("ReadStack/real_time");
            // A benchmark filter can leave either one out, and then there is no ratio to print.
            if (render == times.end() || read == times.end()) {
                return;
            }
            fmt::print(
                "ExportRender: {:.0f} ms, ReadStack: {:.0f} ms, {:.2f} of the read's time (target at most {:.2f})\n",
                render->second, read->second, render->second / read->second, Target);
        });
}
