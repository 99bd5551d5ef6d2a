// The main viewer's 1,600-pixel preview of 6000 x 4000 frames (mono, a three-plane colour cube and an RGGB mosaic)
// with its automatic curve, timed next to reading the same frames from the page cache. The goal is a preview no
// slower than reading the frame; the ratio of the two is printed at the end.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"

#include "display/Preview.h"
#include "pictures/FitsReader.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr std::size_t Block = 2880;
constexpr int DisplayWidth = 1600;
constexpr int StarCount = 600;

enum Kind { Mono = 0, Cube = 1, Mosaic = 2 };
constexpr const char* KindNames[] = {"mono", "cube", "mosaic"};

std::string Card(const std::string& keyword, const std::string& value) {
    std::string card = fmt::format("{:<8}= {:>20}", keyword, value);
    card.resize(80, ' ');
    return card;
}

// One plane of sky, noise and Gaussian stars; `scale` dims the whole plane (a colour filter).
std::vector<float> SkyPlane(std::uint32_t seed, float scale) {
    std::vector<float> plane(Samples);
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(1000.0f, 25.0f);
    for (float& value : plane) {
        value = noise(random);
    }
    halvorn::bench::AddGaussianStars(std::span(&plane, 1), Width, Height, StarCount, 500, 40000);
    for (float& value : plane) {
        value = std::min(65535.0f, value * scale);
    }
    return plane;
}

void WriteFrame(const std::filesystem::path& path, Kind kind) {
    const int planes = kind == Cube ? 3 : 1;
    std::string header = Card("SIMPLE", "T") + Card("BITPIX", "16") + Card("NAXIS", planes == 3 ? "3" : "2") +
                         Card("NAXIS1", std::to_string(Width)) + Card("NAXIS2", std::to_string(Height));
    if (planes == 3) {
        header += Card("NAXIS3", "3");
    }
    header += Card("BZERO", "32768") + Card("BSCALE", "1");
    if (kind == Mosaic) {
        header += Card("BAYERPAT", "'RGGB'");
    }
    header += "END";
    header.resize((header.size() + Block - 1) / Block * Block, ' ');

    std::vector<char> data((Samples * 2 * planes + Block - 1) / Block * Block, '\0');
    std::size_t at = 0;
    const auto put = [&](float value) {
        const auto stored = static_cast<std::uint16_t>(static_cast<int>(std::lround(value)) - 32768);
        data[at++] = static_cast<char>(stored >> 8);
        data[at++] = static_cast<char>(stored & 0xFF);
    };
    if (kind == Mosaic) {
        // One sky seen through an RGGB cell: red and blue pass less than green.
        const auto plane = SkyPlane(1, 1.0f);
        constexpr float CellScale[2][2] = {{0.6f, 1.0f}, {1.0f, 0.75f}};
        for (std::size_t i = 0; i < Samples; ++i) {
            const std::size_t y = i / Width;
            const std::size_t x = i % Width;
            put(plane[i] * CellScale[y % 2][x % 2]);
        }
    } else {
        const float scales[3] = {0.6f, 1.0f, 0.75f};
        for (int p = 0; p < planes; ++p) {
            for (const float value : SkyPlane(static_cast<std::uint32_t>(p + 1), planes == 3 ? scales[p] : 1.0f)) {
                put(value);
            }
        }
    }
    std::ofstream file(path, std::ios::binary);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The frames, written once per run into a temporary folder that is removed at exit, and read once to be rendered.
struct Frames {
    halvorn::bench::BenchFolder Folder{"preview"};
    std::filesystem::path Paths[3];
    halvorn::FitsImage Images[3];

    Frames() {
        for (const Kind kind : {Mono, Cube, Mosaic}) {
            Paths[kind] = Folder / fmt::format("{}.fits", KindNames[kind]);
            WriteFrame(Paths[kind], kind);
            Images[kind] = halvorn::FitsReader::Read(Paths[kind]);
        }
    }
};

Frames& TheFrames() {
    static Frames frames;
    return frames;
}

void Read(benchmark::State& state) {
    const auto& path = TheFrames().Paths[state.range(0)];
    for (auto _ : state) {
        const halvorn::FitsImage picture = halvorn::FitsReader::Read(path);
        benchmark::DoNotOptimize(picture.Data.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel(KindNames[state.range(0)]);
}

void Render(benchmark::State& state) {
    const auto& frame = TheFrames().Images[state.range(0)];
    for (auto _ : state) {
        const auto image =
            halvorn::Preview::Render(frame, {}, DisplayWidth, 0.15, 0.1, -2.8, false, false, std::nullopt);
        benchmark::DoNotOptimize(image.Pixels.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel(KindNames[state.range(0)]);
}

BENCHMARK(Read)->DenseRange(Mono, Mosaic)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Render)->DenseRange(Mono, Mosaic)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints our time next to the reference time measured in the same run.
void PrintRatios(const halvorn::bench::BenchTimes& times) {
    for (const Kind kind : {Mono, Cube, Mosaic}) {
        const auto read = times.find(fmt::format("Read/{}/real_time", static_cast<int>(kind)));
        const auto render = times.find(fmt::format("Render/{}/real_time", static_cast<int>(kind)));
        if (read != times.end() && render != times.end()) {
            fmt::print("{:>6}: the preview takes {:.2f} of the time to read the frame\n", KindNames[kind],
                       render->second / read->second);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunAndSummarise(
        argc, argv, [] { TheFrames(); }, PrintRatios);
}
