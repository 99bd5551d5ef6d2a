// Loading a 24-megapixel JPEG as a colour frame (decoded upright by Qt, turned into four float planes) next to
// libjpeg-turbo's djpeg decoding the same file to a PPM it throws away, in the same run. Goal: at most 1.5 times
// djpeg's time.
#include "decoders/PictureFiles.h"

#include "pictures/FitsImage.h"
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/PeerTool.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace halvorn;

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int Quality = 92;

std::filesystem::path& Picture() {
    static std::filesystem::path path;
    return path;
}

// A landscape-like photograph: smooth colour gradients, some structure and sensor noise, so that the JPEG has the
// size and entropy of a camera's.
void MakePicture(const std::filesystem::path& path) {
    QImage image(Width, Height, QImage::Format_RGB32);
    std::mt19937 random(24);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            const double wave = 40 * std::sin(x / 37.0) * std::cos(y / 53.0);
            const auto level = [&](double base) {
                return static_cast<int>(std::clamp(base + wave + noise(random), 0.0, 255.0));
            };
            line[x] = qRgb(level(60 + 120.0 * y / Height), level(90 + 80.0 * x / Width), level(200 - 150.0 * y / Height));
        }
    }
    if (!image.save(QString::fromStdString(path.string()), "JPEG", Quality)) {
        throw std::runtime_error("cannot write the benchmark's JPEG");
    }
}

void LoadColour(benchmark::State& state) {
    for (auto _ : state) {
        FitsImage frame = app::PictureFiles::LoadColour(Picture());
        benchmark::DoNotOptimize(frame.Data.data());
    }
}

void Djpeg(benchmark::State& state) {
    const std::vector<std::string> command{"djpeg", "-outfile", "/dev/null", Picture().string()};
    for (auto _ : state) {
        try {
            bench::RunPeerTool(command);
        } catch (const std::runtime_error& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}

BENCHMARK(LoadColour)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    // Qt finds its image-format plugins through the application object.
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    const bench::BenchFolder folder("pictures");
    return bench::RunAndSummarise(
        argc, argv, [&] { MakePicture(Picture() = folder / "photo.jpg"); },
        [](const bench::BenchTimes& times) {
            const auto time = [&](const std::string& name) {
                const auto found = times.find(name);
                return found == times.end() ? std::nan("") : found->second;
            };
            const double load = time("LoadColour/min_time:2.000/real_time");
            const double djpeg = time("Djpeg/min_time:2.000/real_time");
            fmt::print("\nLoadColour of a {} x {} JPEG {:.1f} ms, djpeg {:.1f} ms: {:.2f} x djpeg's time (goal: at most "
                       "1.5)\n",
                       Width, Height, load, djpeg, load / djpeg);
        });
}
