// Playing the 32 M 94 frames as a movie in the real window (headless) at "Fast" (180 ms): the time between two
// frames shown, after the first lap (the frames are then fetched ahead), against a bare UI timer of the same
// interval in the same run, the bound the movie cannot beat. Goal: the median interval within 1.15x of 180 ms and
// none over 3x. The frames are funpacked into a folder of the run's own first; without the shared data the
// benchmark is skipped.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"

#include "main/Shell.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "viewmodels/owner/MainViewModel.h"
#include "window/BlinkPlayback.h"
#include "window/MainViewController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VeldrinPlugin)

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int FastRow = 2;
constexpr double FastMs = 180;
constexpr int Laps = 3;
constexpr double MedianGoal = 1.15;
constexpr double WorstGoal = 3.0;

std::map<std::string, double> Figures;

void Spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// The shared M 94 frames, funpacked once for the run; empty when the data or funpack is missing.
fs::path M94Frames() {
    static const bench::BenchFolder folder("ui-playback");
    static const fs::path frames = [] {
        const fs::path shared = fs::path(HALVORN_SHARED_DATA) / "osc-m94";
        if (!fs::exists(shared)) {
            return fs::path();
        }
        const fs::path out = folder / "m94";
        fs::create_directories(out);
        for (const auto& entry : fs::directory_iterator(shared)) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with(".fit.fz")) {
                continue;
            }
            const fs::path target = out / name.substr(0, name.size() - 3);
            if (QProcess::execute("funpack", {"-O", QString::fromStdString(target.string()),
                                              QString::fromStdString(entry.path().string())}) != 0) {
                return fs::path();
            }
        }
        return out;
    }();
    return frames;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The real window on user folders of its own, headless.
struct Window {
    bench::BenchFolder Home{"ui-playback-home"};
    std::unique_ptr<app::AppSettings> Settings;
    std::unique_ptr<app::NightVision> Night;
    std::unique_ptr<app::Shell> Shell;

    Window() {
        setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Home / "data").c_str(), 1);
        Settings = std::make_unique<app::AppSettings>();
        Settings->ShowWelcome = false;
        Night = std::make_unique<app::NightVision>(false);
        Shell = std::make_unique<app::Shell>(*Settings, *Night, app::MainViewModel::Startup{});
        if (!Shell->LoadMainWindow()) {
            throw std::runtime_error("the window did not load");
        }
    }
};

void BM_PlayM94Fast(benchmark::State& state) {
    const fs::path frames = M94Frames();
    if (frames.empty()) {
        state.SkipWithError("the shared M 94 frames (or funpack) are absent");
        return;
    }
    std::vector<double> intervals;
    for (auto _ : state) {
        Window window;
        app::MainViewModel& vm = window.Shell->ViewModel();
        vm.Scan()->SetCalculateMetrics(true);
        vm.Scan()->SetFolderPath(QString::fromStdString(frames.string()));
        vm.Scan()->Analyse();
        while (vm.Scan()->IsBusy()) {
            Spin(5);
        }
        const auto& rows = vm.Frames()->ShownRows().Items();
        if (rows.size() < 2) {
            state.SkipWithError("the frames were not listed");
            return;
        }
        vm.Frames()->SetSelectedRow(rows.front());
        while (vm.Preview()->IsRenderingPreview()) {
            Spin(5);
        }
        app::BlinkPlayback& playback = *window.Shell->Controller().Playback();
        QElapsedTimer clock;
        std::vector<double> shownAt;
        QObject::connect(vm.Frames(), &app::FramesPanel::SelectedRowChanged,
                         [&] { shownAt.push_back(clock.nsecsElapsed() / 1e6); });
        playback.SetSpeed(FastRow);
        clock.start();
        playback.StartPlayback();
        const std::size_t wanted = rows.size() * Laps;
        QElapsedTimer limit;
        limit.start();
        while (shownAt.size() < wanted && limit.elapsed() < 120000) {
            Spin(5);
        }
        playback.StopPlayback();
        // The first lap fetches the frames; the laps after it are what the user watches.
        for (std::size_t i = rows.size() + 1; i < shownAt.size(); ++i) {
            intervals.push_back(shownAt[i] - shownAt[i - 1]);
        }
    }
    const double median = Median(intervals);
    const double worst = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
    state.counters["MedianMs"] = median;
    state.counters["WorstMs"] = worst;
    state.counters["Intervals"] = static_cast<double>(intervals.size());
    Figures["play.median"] = median;
    Figures["play.worst"] = worst;
}
BENCHMARK(BM_PlayM94Fast)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: a bare repeating UI timer of the same interval, ticking the same number of times.
void BM_BareTimerFast(benchmark::State& state) {
    std::vector<double> intervals;
    for (auto _ : state) {
        QElapsedTimer clock;
        std::vector<double> ticks;
        QTimer timer;
        timer.setInterval(static_cast<int>(FastMs));
        QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(clock.nsecsElapsed() / 1e6); });
        clock.start();
        timer.start();
        while (ticks.size() < 64) {
            Spin(5);
        }
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            intervals.push_back(ticks[i] - ticks[i - 1]);
        }
    }
    Figures["timer.median"] = Median(intervals);
    Figures["timer.worst"] = *std::max_element(intervals.begin(), intervals.end());
    state.counters["MedianMs"] = Figures["timer.median"];
}
BENCHMARK(BM_BareTimerFast)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintFigures(const bench::BenchTimes&) {
    if (Figures.count("timer.median")) {
        fmt::print("Bare 180 ms UI timer: median {:.1f} ms, longest {:.1f} ms\n", Figures["timer.median"],
                   Figures["timer.worst"]);
    }
    if (!Figures.count("play.median")) {
        return;
    }
    const double median = Figures["play.median"];
    const double worst = Figures["play.worst"];
    const bool met = median <= MedianGoal * FastMs && worst <= WorstGoal * FastMs;
    fmt::print("Playing the M 94 frames at Fast: median {:.1f} ms ({:.2f}x of 180 ms), longest {:.1f} ms ({:.2f}x) "
               "(goal: median at most 1.15x, none over 3x): {}\n",
               median, median / FastMs, worst, worst / FastMs, met ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    return bench::RunAndSummarise(
        argc, argv, [] {}, PrintFigures);
}
