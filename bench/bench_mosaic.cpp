// Stitching four 6000 x 4000 panels (2 x 2, 20 % overlap), mono and colour, against warping the same four panels
// alone (the stitch's floor: every other step is extra), and the binned trim preview of a 20,000-pixel mosaic.
// Peak memory is reported as the process's largest resident size so far. The same comparison is made once more as
// a user runs it: hvtool mosaic of four such mono panel files against hvtool warp of each of the same four files,
// best of 2; the goal is at most 5 times the warps. A child's peak resident size never reads below this program's
// own size when it was started, so run the hvtool pair on its own (--benchmark_filter=Hvtool) for their memory.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/PeerTool.h"

#include "mosaic/MosaicPlanning.h"
#include "mosaic/MosaicStitch.h"
#include "mosaic/MosaicTrims.h"
#include "mosaic/PanelWarp.h"
#include "pictures/FitsWriter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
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
        MosaicStitcher::BuildBinnedPreviewCache(warped, Width, Height, {}, 1800);
    warped[1]->Panel->Brightness = 0.3;
    for (auto _ : state) {
        const auto planes = MosaicStitcher::ComposeBinnedPreviewPlanes(cache, true);
        benchmark::DoNotOptimize(planes.data());
    }
    state.counters["Bin"] = cache.Bin;
}
BENCHMARK(BM_TrimPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr double HvtoolGoal = 5;
constexpr int SkyStars = 4000;

const bench::BenchFolder& Folder() {
    static const bench::BenchFolder folder("mosaic");
    return folder;
}

// The four panel files, cut from one sky of stars and noise so their overlaps share stars for the alignment, each
// with its own TAN solution; written once, on first use, outside any timing.
const std::vector<std::string>& PanelFiles() {
    static const std::vector<std::string> paths = [] {
        const double stepX = PanelWidth * 0.8;
        const double stepY = PanelHeight * 0.8;
        std::mt19937 random(3);
        std::uniform_real_distribution<double> acrossSky(0, stepX + PanelWidth);
        std::uniform_real_distribution<double> upSky(0, stepY + PanelHeight);
        std::uniform_real_distribution<double> peak(0.05, 0.6);
        struct SkyStar {
            double X, Y, Peak;
        };
        std::vector<SkyStar> stars(SkyStars);
        for (SkyStar& star : stars) {
            star = {acrossSky(random), upSky(random), peak(random)};
        }
        std::vector<std::string> written;
        for (int i = 0; i < 4; ++i) {
            const double originX = (i % 2) * stepX;
            const double originY = (i / 2) * stepY;
            std::vector<float> plane = SkyPlane();
            for (const SkyStar& star : stars) {
                const double cx = star.X - originX;
                const double cy = star.Y - originY;
                if (cx < 8 || cy < 8 || cx >= PanelWidth - 8 || cy >= PanelHeight - 8) {
                    continue;
                }
                for (int y = static_cast<int>(cy) - 6; y <= static_cast<int>(cy) + 6; ++y) {
                    for (int x = static_cast<int>(cx) - 6; x <= static_cast<int>(cx) + 6; ++x) {
                        const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                        plane[static_cast<std::size_t>(y) * PanelWidth + x] +=
                            static_cast<float>(star.Peak * std::exp(-r2 / 8));
                    }
                }
            }
            const double decDeg = (originY * ScaleRad) * 180 / std::numbers::pi;
            const double raDeg = 100 - (originX * ScaleRad) * 180 / std::numbers::pi / std::cos(decDeg * std::numbers::pi / 180);
            const PlateSolution plate{.RaDeg = raDeg,
                                      .DecDeg = decDeg,
                                      .PixelScaleArcsec = 1.2,
                                      .SensorWidth = PanelWidth,
                                      .SensorHeight = PanelHeight,
                                      .CdXX = -ScaleRad,
                                      .CdYY = ScaleRad};
            FitsWriter::Cards cards{{"OBJECT", "Field"}};
            for (const auto& card : plate.ToFitsWcsCards(1)) {
                cards.push_back(card);
            }
            const std::string path = (Folder() / ("panel" + std::to_string(i) + ".fits")).string();
            const std::vector<std::span<const float>> planes{plane};
            FitsWriter::WritePlanes(path, planes, PanelWidth, PanelHeight, &cards);
            written.push_back(path);
        }
        return written;
    }();
    return paths;
}

struct HvtoolRun {
    double BestMilliseconds = std::numeric_limits<double>::infinity();
    double PeakMegabytes = 0;
};

std::map<std::string, HvtoolRun>& HvtoolRuns() {
    static std::map<std::string, HvtoolRun> runs;
    return runs;
}

// Each iteration runs the commands one after another and counts their sum; the best iteration is kept.
void RunHvtool(benchmark::State& state, const std::string& name,
               const std::vector<std::vector<std::string>>& commands, int panels = 4) {
    HvtoolRun run;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::vector<std::string> arguments : commands) {
            arguments.insert(arguments.begin(), HVTOOL_PATH);
            try {
                run.PeakMegabytes = std::max(run.PeakMegabytes, bench::RunPeerTool(arguments));
            } catch (const std::runtime_error& error) {
                state.SkipWithError(error.what());
                return;
            }
        }
        run.BestMilliseconds = std::min(
            run.BestMilliseconds, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    HvtoolRuns()[name] = run;
    state.counters["PeakMB"] = run.PeakMegabytes;
    state.SetItemsProcessed(state.iterations() * panels * static_cast<long long>(PanelWidth) * PanelHeight);
}

void BM_HvtoolMosaic(benchmark::State& state) {
    std::vector<std::string> arguments{"mosaic"};
    for (const std::string& path : PanelFiles()) {
        arguments.push_back(path);
    }
    arguments.insert(arguments.end(), {"--out", (Folder() / "mosaic.fits").string()});
    RunHvtool(state, "mosaic", {arguments});
}
BENCHMARK(BM_HvtoolMosaic)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// A sub-pixel shift, so every pixel is interpolated as the stitch's warp interpolates it.
void BM_HvtoolWarp(benchmark::State& state) {
    std::vector<std::vector<std::string>> commands;
    for (const std::string& path : PanelFiles()) {
        commands.push_back({"warp", path, path + ".warped.fits", "--transform", "1", "0", "0.37", "0.21"});
    }
    RunHvtool(state, "warp", commands);
}
BENCHMARK(BM_HvtoolWarp)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// The two-panel case, side by side: the first two files.
void BM_HvtoolMosaicTwo(benchmark::State& state) {
    const std::vector<std::string>& panels = PanelFiles();
    RunHvtool(state, "mosaic of two",
              {{"mosaic", panels[0], panels[1], "--out", (Folder() / "mosaic-two.fits").string()}}, 2);
}
BENCHMARK(BM_HvtoolMosaicTwo)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_HvtoolWarpTwo(benchmark::State& state) {
    std::vector<std::vector<std::string>> commands;
    for (int i = 0; i < 2; ++i) {
        const std::string& path = PanelFiles()[static_cast<std::size_t>(i)];
        commands.push_back({"warp", path, path + ".warped.fits", "--transform", "1", "0", "0.37", "0.21"});
    }
    RunHvtool(state, "warp of two", commands, 2);
}
BENCHMARK(BM_HvtoolWarpTwo)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void Summarise(const bench::BenchTimes&) {
    const auto& runs = HvtoolRuns();
    for (const auto& [mosaicName, warpName, files] :
         {std::tuple{"mosaic", "warp", "four"}, std::tuple{"mosaic of two", "warp of two", "two"}}) {
        if (!runs.contains(mosaicName) || !runs.contains(warpName)) {
            continue;
        }
        const HvtoolRun& mosaic = runs.at(mosaicName);
        const HvtoolRun& warp = runs.at(warpName);
        const double ratio = mosaic.BestMilliseconds / warp.BestMilliseconds;
        fmt::print("hvtool mosaic of the {} files: {:.0f} ms (peak {:.0f} MB), hvtool warp of each: {:.0f} ms (peak "
                   "{:.0f} MB), best of 2: {:.2f} times the warps (goal at most {}): {}\n",
                   files, mosaic.BestMilliseconds, mosaic.PeakMegabytes, warp.BestMilliseconds, warp.PeakMegabytes,
                   ratio, HvtoolGoal, ratio <= HvtoolGoal ? "met" : "missed");
    }
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndSummarise(argc, argv, [] {}, Summarise);
}
