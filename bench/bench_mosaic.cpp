// Stitching four 6000 x 4000 panels (2 x 2, 20 % overlap), mono and colour, against warping the same four panels
// alone (the stitch's floor: every other step is extra), and the binned trim preview of a 20,000-pixel mosaic.
// Peak memory is reported as the process's largest resident size so far.
#include "mosaic/MosaicPlanning.h"
#include "mosaic/MosaicStitch.h"
#include "mosaic/MosaicTrims.h"
#include "mosaic/PanelWarp.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace halvorn;

namespace {

constexpr int PanelWidth = 6000;
constexpr int PanelHeight = 4000;
constexpr double ScaleRad = 1.2 * std::numbers::pi / (180 * 3600);

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

const std::vector<float>& SkyPlane() {
    static const std::vector<float> plane = [] {
        std::vector<float> values(static_cast<std::size_t>(PanelWidth) * PanelHeight);
        std::mt19937 random(1);
        std::normal_distribution<float> noise(0, 0.002f);
        for (float& value : values) {
            value = 0.1f + noise(random);
        }
        return values;
    }();
    return plane;
}

// Four panels in a 2 x 2 grid overlapping by 20 %, their pixels handed out by copy as a file loader would.
std::vector<std::shared_ptr<MosaicPanel>> Panels(int planeCount) {
    std::vector<std::shared_ptr<MosaicPanel>> panels;
    for (int i = 0; i < 4; ++i) {
        auto panel = std::make_shared<MosaicPanel>();
        panel->Width = PanelWidth;
        panel->Height = PanelHeight;
        panel->PlaneCount = planeCount;
        panel->Label = "panel " + std::to_string(i);
        const double offsetX = (i % 2) * PanelWidth * 0.8 * ScaleRad;
        const double offsetY = (i / 2) * PanelHeight * 0.8 * ScaleRad;
        panel->Plate = PlateSolution{.RaDeg = 100 - offsetX * 180 / std::numbers::pi,
                                     .DecDeg = 10 + offsetY * 180 / std::numbers::pi,
                                     .PixelScaleArcsec = 1.2,
                                     .SensorWidth = PanelWidth,
                                     .SensorHeight = PanelHeight,
                                     .CdXX = -ScaleRad,
                                     .CdYY = ScaleRad};
        panel->LoadPlanes = [planeCount](std::stop_token) { return PanelPlanes(planeCount, SkyPlane()); };
        panels.push_back(panel);
    }
    return panels;
}

MosaicOptions Options() {
    MosaicOptions options;
    options.MaxOutputDimension = 24000;
    return options;
}

void BM_Stitch(benchmark::State& state) {
    const int planeCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const MosaicResult result = MosaicStitcher::Stitch(Panels(planeCount), Options(), {}, {}, {}, nullptr, nullptr);
        benchmark::DoNotOptimize(result.Planes.data());
    }
    state.counters["PeakMB"] = PeakMegabytes();
    state.SetItemsProcessed(state.iterations() * 4LL * PanelWidth * PanelHeight * planeCount);
}
BENCHMARK(BM_Stitch)->Arg(1)->Arg(3)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The yardstick: the four panels only read and warped onto the planned canvas.
void BM_WarpOnly(benchmark::State& state) {
    for (auto _ : state) {
        const auto panels = Panels(1);
        const MosaicLayout layout = MosaicStitcher::PlanLayout(panels, Options());
        for (const auto& panel : panels) {
            const PanelPlanes planes = panel->LoadPlanes({});
            const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
            const WarpedPanel warped = MosaicStitcher::WarpPanelToCanvas(
                panel, spans, layout, 0.18, {2, 2, PanelWidth - 3.0, PanelHeight - 3.0}, {});
            benchmark::DoNotOptimize(warped.Weight.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 4LL * PanelWidth * PanelHeight);
}
BENCHMARK(BM_WarpOnly)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One preview composition of a 20,000 x 12,000 mosaic from its binned cache (bin 12), one panel trimmed.
void BM_TrimPreview(benchmark::State& state) {
    constexpr int Width = 20000;
    constexpr int Height = 12000;
    std::vector<std::shared_ptr<WarpedPanel>> warped;
    for (int i = 0; i < 2; ++i) {
        auto panel = std::make_shared<WarpedPanel>();
        panel->Panel = std::make_shared<MosaicPanel>();
        panel->X0 = i * 9000;
        panel->Width = 11000;
        panel->Height = Height;
        panel->Planes.assign(3, std::vector<float>(static_cast<std::size_t>(11000) * Height, 0.1f));
        panel->Weight.assign(static_cast<std::size_t>(11000) * Height, 1.0f);
        warped.push_back(panel);
    }
    const MosaicStitcher::BinnedMosaicPreviewCache cache =
        MosaicStitcher::BuildBinnedPreviewCache(warped, Width, Height, 3, 1800);
    warped[1]->Panel->Brightness = 0.3;
    for (auto _ : state) {
        const auto planes = MosaicStitcher::ComposeBinnedPreviewPlanes(cache, true);
        benchmark::DoNotOptimize(planes.data());
    }
    state.counters["Bin"] = cache.Bin;
}
BENCHMARK(BM_TrimPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
