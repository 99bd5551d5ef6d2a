// The mosaic stitcher's model against the engine's stitcher: four generated 24 MP panels (a 2 x 2 grid cut from one
// sky, each with its own sky solution) stitched through MosaicViewModel on its own services and through
// MosaicStitcher::Stitch in this process, with the same files and options, alternating, best of 3 (goal: at most
// 1.10x). Then a trim change to the new preview bitmap against ComposeBinnedPreviewPlanes and its render of the same
// cache (goal: at most 1.30x and within 50 ms).
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/QtBench.h"

#include "mosaic/MosaicStitch.h"
#include "mosaic/MosaicTrims.h"
#include "mosaic/PanelLoading.h"
#include "pictures/FitsWriter.h"
#include "sky/PlateSolution.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/mosaic/MosaicPreview.h"
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace halvorn;
using Clock = std::chrono::steady_clock;

// An attempt adds one entry to each of the four time lists below, and the smallest entry of a list
// is the time that is reported.
constexpr int Attempts = 3;
constexpr int PanelWidth = 6000;
constexpr int PanelHeight = 4000;
// Neighbouring panels share this many pixels, so the grid steps by 6000 - 600 = 5400 pixels across
// and by 4000 - 600 = 3400 pixels down.
constexpr int Overlap = 600;
constexpr double ScaleArcsec = 1.5;

// Four panels of one generated sky in a 2 x 2 grid, their solutions centred on each panel.
std::vector<std::string> WritePanels(const bench::BenchFolder& folder) {
    // Two panels less one shared strip along each axis: 11400 x 7400 pixels. The second column
    // starts at 5400 and ends at 5400 + 6000 = 11400, exactly the sky's edge, so no crop reads
    // past it.
    const int skyWidth = 2 * PanelWidth - Overlap, skyHeight = 2 * PanelHeight - Overlap;
    std::vector<float> sky(static_cast<std::size_t>(skyWidth) * skyHeight, 0.05f);
    std::mt19937 random(11);
    // Centres keep 8 pixels from the border because the loops below write up to 5 pixels to each
    // side of the truncated centre without a bounds check: the lowest index is 8 - 5 = 3, the
    // highest column 11391 + 5 = 11396 of 11399.
    std::uniform_real_distribution<double> x(8, skyWidth - 8), y(8, skyHeight - 8), peak(0.02, 0.6);
    for (int star = 0; star < 6000; ++star) {
        const double cx = x(random), cy = y(random), height = peak(random);
        for (int py = static_cast<int>(cy) - 5; py <= static_cast<int>(cy) + 5; ++py) {
            for (int px = static_cast<int>(cx) - 5; px <= static_cast<int>(cx) + 5; ++px) {
                const double r2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
                // A Gaussian with a variance of 2.5 square pixels, about 3.7 pixels wide at half
                // its height. It is added, not assigned, so that stars close together sum up.
                sky[static_cast<std::size_t>(py) * skyWidth + px] += static_cast<float>(height * std::exp(-r2 / 5.0));
            }
        }
    }
    // Noise is drawn for each panel pixel and not for the sky: an overlap strip shows the same
    // stars in both panels, but under different noise.
    std::normal_distribution<float> noise(0, 0.002f);
    const double degreesPerPixel = ScaleArcsec / 3600;
    std::vector<std::string> paths;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const int x0 = column * (PanelWidth - Overlap), y0 = row * (PanelHeight - Overlap);
            std::vector<float> crop(static_cast<std::size_t>(PanelWidth) * PanelHeight);
            for (int py = 0; py < PanelHeight; ++py) {
                for (int px = 0; px < PanelWidth; ++px) {
                    crop[static_cast<std::size_t>(py) * PanelWidth + px] =
                        sky[static_cast<std::size_t>(py + y0) * skyWidth + px + x0] + noise(random);
                }
            }
            // Small offsets near the equator: the flat-sky centre is good to far below a pixel.
            const double centreX = x0 + (PanelWidth - 1) / 2.0 - (skyWidth - 1) / 2.0;
            // Offsets of the panel's centre from the sky's centre, in pixels. Column 0 gives
            // 2999.5 - 5699.5 = -2700 and column 1 gives +2700; row 0 gives 1999.5 - 3699.5 =
            // -1700.
            const double centreY = y0 + (PanelHeight - 1) / 2.0 - (skyHeight - 1) / 2.0;
            // Right ascension falls as x grows, so the x offset is subtracted here and CdXX is
            // negative; the two signs have to change together. Column 0 lies at 150 + 2700 x 1.5 /
            // 3600 = 151.125 degrees, column 1 at 148.875. The Cd terms are radians per pixel,
            // hence the factor pi / 180, while the centre is in degrees.
            const PlateSolution plate{.RaDeg = 150 - centreX * degreesPerPixel,
                                      .DecDeg = centreY * degreesPerPixel,
                                      .PixelScaleArcsec = ScaleArcsec,
                                      .SensorWidth = PanelWidth,
                                      .SensorHeight = PanelHeight,
                                      .CdXX = -degreesPerPixel * std::numbers::pi / 180,
                                      .CdYY = degreesPerPixel * std::numbers::pi / 180};
            FitsWriter::Cards cards;
            // The solution travels in the file's own header, since the paths are all that this
            // function hands back.
            for (const auto& card : plate.ToFitsWcsCards(1))
                cards.push_back(card);
            const std::string path = (folder.Path() / fmt::format("panel{}{}.fits", row, column)).string();
            const std::vector<std::span<const float>> planes{crop};
            FitsWriter::WritePlanes(path, planes, PanelWidth, PanelHeight, &cards);
            paths.push_back(path);
        }
    }
    return paths;
}

// The event loop has to keep turning for work posted to this thread to arrive, so it turns once
// between two tests. There is no deadline: the test must become false after a failure as well as
// after a success.
template <typename Test> void WaitWhile(const Test& busy) {
    while (busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}
// The minimum is taken because other load on the machine only ever adds time. An empty list gives
// 0, which PrintRatios reads as not measured.
double Best(const std::vector<double>& seconds) {
    return seconds.empty() ? 0 : *std::ranges::min_element(seconds);
}

std::vector<double> ModelSeconds, PeerSeconds, TrimSeconds, ComposeSeconds;

// The order inside an attempt matters: the model hands its options to the peer, and the peer's
// panels and result then feed the compose that the trim change is held against.
void BM_StitchThroughTheModel(benchmark::State& state) {
    const bench::BenchFolder folder("vm-mosaic");
    const std::vector<std::string> paths = WritePanels(folder);
    for (auto _ : state) {
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            // Services and model are new for each attempt, so none starts with the panels or the
            // result of the one before. The services are declared first and therefore outlive the
            // model.
            app::QtServices services;
            app::MosaicSetup setup;
            setup.StartFiles = paths;
            app::MosaicServices mosaic{.Sources = {}, .Recipes = std::nullopt, .Culture = NumberCulture::Invariant()};
            app::MosaicViewModel model(std::move(setup), mosaic, services.Services());
            // The model has to be done with its start files before its options are read and the
            // clock starts.
            WaitWhile([&] { return model.Busy(); });
            const MosaicOptions options = model.BuildOptions();
            auto started = Clock::now();
            model.Stitch();
            WaitWhile([&] { return model.Busy(); });
            // An idle model has not necessarily succeeded; without a result its status becomes the
            // error text.
            if (!model.HasResult()) {
                state.SkipWithError(model.Status().toStdString().c_str());
                return;
            }
            ModelSeconds.push_back(Seconds(started));

            // The peer: the same files read and stitched here, with the preview the model also makes.
            started = Clock::now();
            std::vector<std::shared_ptr<MosaicPanel>> panels;
            for (const std::string& path : paths) {
                panels.push_back(MosaicStitcher::LoadPanelFromFile(path, {}, {}, std::nullopt));
            }
            // The peer's time counts from here, with the four files already read, to match the
            // model's clock.
            const auto loaded = Clock::now();
            const MosaicResult result = MosaicStitcher::Stitch(panels, options, {}, {}, {}, nullptr, nullptr);
            PeerSeconds.push_back(std::chrono::duration<double>(Clock::now() - loaded).count());

            // A trim change until the new preview is shown, against the compose and render of the same cache.
            model.SelectPanel(1);
            // The count is read before the change, as the wait below ends at the first render that
            // moves it; read afterwards, it could already include that render.
            const int renders = model.Counters().RealtimeRenders;
            started = Clock::now();
            model.SetPanelBrightness(10.0 + attempt);
            WaitWhile([&] { return model.Counters().RealtimeRenders == renders; });
            TrimSeconds.push_back(Seconds(started));
            // The cache is built before the clock starts, so ComposeSeconds holds the compose and
            // the render alone.
            const auto cache = MosaicStitcher::BuildBinnedPreviewCache(result.WarpedPanels, result.Width, result.Height,
                                                                       result.Planes, 1800);
            // The same trim the model was given, as a hundredth of its number: 10, 11 and 12 there
            // are 0.10, 0.11 and 0.12 here.
            panels[1]->Brightness = 0.1 + attempt / 100.0;
            started = Clock::now();
            const auto planes = MosaicStitcher::ComposeBinnedPreviewPlanes(cache, true);
            app::MosaicPreview::Render(planes, cache.BinnedWidth, cache.BinnedHeight, cache.BinnedWidth, cache.Fit);
            ComposeSeconds.push_back(Seconds(started));
        }
    }
}
// One iteration is enough, since the attempts loop repeats both sides itself and keeps them
// alternating.
BENCHMARK(BM_StitchThroughTheModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The benchmark's own time covers both sides together, so the ratios come from the lists. Each is
// printed only when both of its times are above 0, which also guards the division: 2.1 s against
// 2.0 s prints 1.05x.
void PrintRatios(const bench::BenchTimes&) {
    const double model = Best(ModelSeconds), peer = Best(PeerSeconds);
    const double trim = Best(TrimSeconds), compose = Best(ComposeSeconds);
    if (model > 0 && peer > 0) {
        fmt::print("Stitching 4 generated 24 MP panels through the model takes {:.2f}x the stitcher ({:.0f} ms vs "
                   "{:.0f} ms, best of {}; goal: at most 1.10x)\n",
                   model / peer, 1000 * model, 1000 * peer, Attempts);
    }
    if (trim > 0 && compose > 0) {
        fmt::print("A trim change to the new preview takes {:.2f}x the compose and render of the same cache ({:.1f} ms "
                   "vs {:.1f} ms; goal: at most 1.30x and within 50 ms)\n",
                   trim / compose, 1000 * trim, 1000 * compose);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Nothing is prepared up front: the panels are written inside the benchmark, whose folder
    // object lives until it returns.
    return halvorn::bench::RunWithQt(
        argc, argv, [] {}, PrintRatios);
}
