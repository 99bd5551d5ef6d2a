// Stacking from the window: the good frames of the real M 94 night (or, when the shared data is absent, twelve
// generated 2000 x 1500 frames cut from one sky) through the stack card of the main view model with its real
// services, against the night-stacking workflow called in this process with the same frames and reference. The two
// alternate, best of 3 each; the ratio is printed at the end (goal: at most 1.10x).
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"
#include "support/QtBench.h"
#include "support/SyntheticFits.h"

#include "pictures/FitsImage.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "viewmodels/FrameRow.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/QtServices.h"
#include "workflow/StackNight.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int Attempts = 3;
constexpr int GeneratedFrames = 12;
constexpr int GeneratedWidth = 2000;
constexpr int GeneratedHeight = 1500;
constexpr int Margin = 16;

// Frames cut from one generated sky at shifted places, so that each registers onto the first.
void WriteGeneratedNight(const fs::path& folder) {
    const int skyWidth = GeneratedWidth + 2 * Margin, skyHeight = GeneratedHeight + 2 * Margin;
    std::vector<std::vector<float>> sky(1, std::vector<float>(static_cast<std::size_t>(skyWidth) * skyHeight));
    std::mt19937 random(5);
    std::normal_distribution<float> noise(1000.0f, 20.0f);
    for (float& sample : sky[0]) {
        sample = std::round(noise(random));
    }
    bench::AddGaussianStars(sky, skyWidth, skyHeight, 600, 300, 30000);
    std::uniform_int_distribution<int> shift(0, Margin);
    for (int i = 0; i < GeneratedFrames; ++i) {
        const int dx = 2 * shift(random), dy = 2 * shift(random);
        FitsImage image;
        image.Header = MakeCaseInsensitiveHeader();
        image.Header["EXPTIME"] = "60";
        image.Header["OBJECT"] = "Generated";
        image.Header["FILTER"] = "L";
        image.Header["DATE-OBS"] = "2025-01-10T22:00:00";
        image.Width = GeneratedWidth;
        image.Height = GeneratedHeight;
        image.Data.resize(static_cast<std::size_t>(GeneratedWidth) * GeneratedHeight);
        for (int y = 0; y < GeneratedHeight; ++y) {
            std::copy_n(sky[0].begin() + static_cast<std::ptrdiff_t>(y + dy) * skyWidth + dx, GeneratedWidth,
                        image.Data.begin() + static_cast<std::ptrdiff_t>(y) * GeneratedWidth);
        }
        testing::WriteSyntheticFits(folder / fmt::format("light_{:02d}.fits", i), image,
                                    testing::FitsSamples::UnsignedShort);
    }
}

struct Night {
    bench::BenchFolder Root{"vm-stack"};
    fs::path Frames = Root / "lights";
    bool Real = false;

    Night() {
        fs::create_directories(Frames);
        const fs::path data = fs::path(HALVORN_SHARED_DATA) / "osc-m94";
        std::error_code error;
        if (fs::is_directory(data, error)) {
            for (const auto& entry : fs::directory_iterator(data)) {
                fs::copy_file(entry.path(), Frames / entry.path().stem()); // a tile-compressed frame named ".fit"
            }
            Real = true;
        } else {
            WriteGeneratedNight(Frames);
        }
        setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    }
};

Night& TheNight() {
    static Night night;
    return night;
}

// The window's view model, its frames scanned and the card open on the session of the selected frame.
struct Window {
    app::AppSettings Settings;
    app::NightVision NightVision{false};
    app::QtServices Services;
    app::MainViewModel ViewModel;

    explicit Window(const Night& night)
        : ViewModel(Settings, app::ScanCache::TryOpen(night.Root / "db" / "scans.db"), Services.Services(),
                    NightVision, {}) {
        ViewModel.Stack()->SetStackUseGpu(false);
        ViewModel.Scan()->SetFolderPath(QString::fromStdString(night.Frames.string()));
        ViewModel.Scan()->SetCalculateMetrics(true);
        ViewModel.Analyse();
        WaitWhile([&] { return ViewModel.Scan()->IsBusy(); });
    }

    template <typename Test> static void WaitWhile(const Test& busy) {
        while (busy()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
    }

    // One stack through the card; its seconds, or none when it failed.
    std::optional<double> Stack() {
        ViewModel.Stack()->OpenStackDialog(0);
        const auto started = std::chrono::steady_clock::now();
        ViewModel.Stack()->RunStack();
        WaitWhile([&] { return ViewModel.Stack()->IsStacking(); });
        if (!ViewModel.Stack()->HasStack() || !ViewModel.Stack()->StackProblem().isEmpty()) {
            return std::nullopt;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
};

double Best(const std::vector<double>& seconds) {
    return seconds.empty() ? 0 : *std::ranges::min_element(seconds);
}

std::vector<double> WindowSeconds;
std::vector<double> PeerSeconds;
int StackedFrames = 0;

void BM_WindowAgainstWorkflow(benchmark::State& state) {
    Night& night = TheNight();
    Window window(night);
    for (auto _ : state) {
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            const auto windowSeconds = window.Stack();
            if (!windowSeconds) {
                state.SkipWithError("the window's stack failed");
                return;
            }
            WindowSeconds.push_back(*windowSeconds);
            const auto& last = *window.ViewModel.Stack()->LastStack();
            StackedFrames = last.UsedFrames;
            // The same frames as the view model knows them, the same reference, in this process.
            StackNight::Request request;
            for (const std::string& path : last.Frames) {
                request.Lights.push_back(window.ViewModel.Frames()->RowOf(QString::fromStdString(path))->Result());
            }
            request.Out = night.Root / "peer_stack.fits";
            request.Options.ReferenceIndex = last.ReferenceIndex;
            request.Options.UseGpu = false;
            const auto started = std::chrono::steady_clock::now();
            StackNight::Run(request, nullptr, {}, nullptr, nullptr);
            PeerSeconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
    }
}
BENCHMARK(BM_WindowAgainstWorkflow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PrintRatio(const bench::BenchTimes&) {
    const double window = Best(WindowSeconds);
    const double peer = Best(PeerSeconds);
    if (window > 0 && peer > 0) {
        fmt::print("Stacking {} {} frames from the window takes {:.2f}x the time of the workflow ({:.0f} ms vs {:.0f} "
                   "ms, best of {}; goal: at most 1.10x)\n",
                   StackedFrames, TheNight().Real ? "real M 94" : "generated", window / peer, 1000 * window,
                   1000 * peer, Attempts);
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunWithQt(
        argc, argv, [] { TheNight(); }, PrintRatio);
}
