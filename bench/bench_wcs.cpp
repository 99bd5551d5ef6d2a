// The projection work of a plate solve: catalogue stars projected onto the picture and solutions refitted.
#include "sky/Wcs.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using halvorn::PixelPoint;
using halvorn::SkyPoint;
using halvorn::Wcs;

// Radians in one arcsecond, about 4.848e-6.
constexpr double Arcsec = std::numbers::pi / 180 / 3600;

// A scale of 1.2 arcseconds a pixel turned by 0.4 radians. The determinant is minus the scale
// squared, so the axes are mirrored as well as turned. The last two numbers are the middle of a
// 6000 x 4000 picture counted from 0: 5999 / 2 = 2999.5.
Wcs Solution() {
    const double scale = 1.2 * Arcsec;
    return Wcs({{{-scale * std::cos(0.4), scale * std::sin(0.4)}, {scale * std::sin(0.4), scale * std::cos(0.4)}}}, 1.3,
               0.6, 2999.5, 1999.5);
}

std::vector<SkyPoint> SkyPoints(const Wcs& wcs, int count) {
    std::vector<SkyPoint> points;
    for (int k = 0; k < count; ++k) {
        // Scatters repeatable points inside the picture without a random generator: k = 10 gives
        // 6173 and 4019, which wrap to pixel (173, 19).
        points.push_back(wcs.PixelToSky(std::fmod(k * 617.3, 6000.0), std::fmod(k * 401.9, 4000.0)));
    }
    return points;
}

void SkyToPixel(benchmark::State& state) {
    const Wcs wcs = Solution();
    const auto sky = SkyPoints(wcs, 4096);
    for (auto _ : state) {
        for (const auto& point : sky) {
            benchmark::DoNotOptimize(wcs.SkyToPixel(point.Ra, point.Dec));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sky.size()));
}
BENCHMARK(SkyToPixel);

void PixelToSky(benchmark::State& state) {
    const Wcs wcs = Solution();
    for (auto _ : state) {
        for (int k = 0; k < 4096; ++k) {
            // Only y wraps here, as k stays below 6000: k = 4095 gives (4095, 95).
            benchmark::DoNotOptimize(wcs.PixelToSky(k % 6000, k % 4000));
        }
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(PixelToSky);

// A refit over the matched stars of one solve, starting a little off the answer.
void Fit(benchmark::State& state) {
    const Wcs truth = Solution();
    const int count = static_cast<int>(state.range(0));
    const auto sky = SkyPoints(truth, count);
    std::vector<PixelPoint> pixels;
    for (const auto& point : sky) {
        // Dereferenced unchecked, relying on each sky point having come from a pixel of this same
        // solution. Pixels and sky stay paired by index.
        pixels.push_back(*truth.SkyToPixel(point.Ra, point.Dec));
    }
    for (auto _ : state) {
        // The start is 1e-4 radians off in each coordinate, about 20.6 arcseconds.
        benchmark::DoNotOptimize(Wcs::Fit(pixels, sky, {2999.5, 1999.5}, {1.3 + 1e-4, 0.6 - 1e-4}));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// The argument is the star count that state.range(0) reads.
BENCHMARK(Fit)->Arg(20)->Arg(200);

} // namespace

BENCHMARK_MAIN();
