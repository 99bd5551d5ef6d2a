// The UI thread over the window's main road, as a user takes it: a night's frames scanned with the metrics on (the
// M 94 night when the shared data is here, else twelve generated frames), stacked from the stack card on the
// processor, Edit… to the editor's first picture, a wheel zoom, a pan at 1:1 and two tone-curve drags (the curve reset
// between them) in the editor, the picture saved as 16-bit TIFF and the editor closed. A 10 ms timer on the UI thread
// gives each tick's lateness; the program's watchdog names the code of each stall over 50 ms. Each round takes a fresh
// window and first leaves it at rest for two seconds: the floor the machine's load alone gives, in the same run. Five
// rounds; the 99th percentile and the longest stall of each step and of the whole road, medians of the rounds, then the
// named stalls by their code (with HALVORN_STALL_STACKS=1 each code's longest stall's stack too). Goal: no stall over
// 50 ms on an idle machine. Headless by default; under xvfb-run with QT_QPA_PLATFORM=xcb on X11.
#include "support/EditorGestures.h"
#include "support/Percentiles.h"
#include "support/QtBench.h"
#include "support/StackNightFolder.h"
#include "support/StallWatch.h"
#include "support/UiWindow.h"

#include "window/UiWatchdog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QtQml/qqmlextensionplugin.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

Q_IMPORT_QML_PLUGIN(VeldrinPlugin)

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int RestMs = 2000;
constexpr double StallGoalMs = 50;

struct Night : bench::StackNightFolder {
    Night() : StackNightFolder("ui-road") {}
};

// A step's ticks: their lateness, from the watch's ticks between the step's start and end.
struct StepTicks {
    std::string Name;
    std::vector<double> LatenessMs;
};

// A watched stall's code, how long it lasted and its stack, innermost first.
struct CodedStall {
    std::string Code;
    double DurationMs = 0;
    std::vector<std::string> Stack;
};

// One round's steps, in the order taken, and the watchdog's stalls.
struct Round {
    std::vector<StepTicks> Steps;
    std::vector<CodedStall> Stalls;
};

// The code a stall names. The benchmark's own waits turn the event loop, so a stall whose nearest own code is the
// benchmark's lay in Qt's work under it (input delivered, a frame drawn): the stack's top frame names that.
std::string CodeOf(const app::UiWatchdog::Stall& stall) {
    if (stall.Code.empty()) {
        return "(no sample: the UI thread did not answer, or the stall ended first)";
    }
    if (stall.Code.starts_with("halvorn::bench::")) {
        return "Qt, under the benchmark's loop: " + stall.Top;
    }
    return stall.Code;
}

// Rests in the event loop for that long.
void Rest(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// The road once, through a fresh window over the night's frames.
Round TakeRoad(const Night& night) {
    bench::UiWindow window;
    app::MainViewModel& model = window.ViewModel();
    model.Stack()->SetStackUseGpu(false);
    // The window's first frames belong to its start, not to the road.
    Rest(500);
    app::UiWatchdog watchdog(bench::StallWatch::TickMs);
    bench::StallWatch watch([] { return true; }, [&] { watchdog.Beat(); });
    Round round;
    const auto step = [&](const std::string& name, const std::function<void()>& take) {
        const std::size_t first = watch.LatenessMs().size();
        take();
        round.Steps.push_back(
            {name, {watch.LatenessMs().begin() + static_cast<std::ptrdiff_t>(first), watch.LatenessMs().end()}});
    };
    step("at rest", [&] { Rest(RestMs); });
    step("scan", [&] {
        model.Scan()->SetCalculateMetrics(true);
        model.Scan()->SetFolderPath(QString::fromStdString(night.Frames.string()));
        model.Scan()->Analyse();
        bench::WaitUntil([&] { return !model.Scan()->IsBusy(); });
    });
    if (model.Frames()->FrameCount() == 0) {
        throw std::runtime_error("the scan listed no frame");
    }
    step("stack", [&] {
        model.Stack()->OpenStackDialog(0);
        model.Stack()->RunStack();
        bench::WaitUntil([&] { return !model.Stack()->IsStacking(); });
    });
    if (!model.Stack()->HasStack() || !model.Stack()->StackProblem().isEmpty()) {
        throw std::runtime_error("the stack failed: " + model.Stack()->StackProblem().toStdString());
    }
    bench::WaitUntil([&] { return model.Edit()->CanEdit(); });
    step("Edit…", [&] {
        if (bench::TimeToFirstPreview(window, [&] { model.Edit()->AskToEdit(); }) < 0) {
            throw std::runtime_error("the editor window drew no picture");
        }
    });
    bench::EditorGestures editor(window.Shell->Editor());
    step("wheel zoom", [&] { editor.Zoom(); });
    step("pan at 1:1", [&] { editor.Pan(); });
    step("curve drags", [&] {
        editor.CurveDrag();
        editor.ResetCurve();
        editor.CurveDrag();
    });
    step("save", [&] {
        app::EditorViewModel& picture = *window.Shell->Editor().Controller()->Model();
        picture.SavePictureAsync(QString::fromStdString((window.Home / "road.tif").string()));
        bench::WaitUntil([&] { return !picture.Busy(); });
        if (picture.StatusIsError()) {
            throw std::runtime_error("the save failed: " + picture.Status().toStdString());
        }
    });
    step("editor closed", [&] { bench::CloseEditor(window); });
    for (const app::UiWatchdog::Stall& stall : watchdog.Stalls()) {
        round.Stalls.push_back({CodeOf(stall), stall.DurationMs, stall.Stack});
    }
    return round;
}

// A step's figures: the medians of the rounds' 99th percentiles and longest stalls.
struct Figure {
    double P99Ms = 0;
    double LongestMs = 0;
};
std::vector<std::pair<std::string, Figure>> StepFigures;
Figure RoadFigure;
Figure RestFigure;
bool RealNight = false;
// By code: how many stalls over the rounds, and the longest.
std::map<std::string, std::pair<int, double>> StallsByCode;
// By code: the longest stall's stack.
std::map<std::string, std::vector<std::string>> LongestStacks;

void BM_MainRoad(benchmark::State& state) {
    const Night night;
    std::vector<Round> rounds;
    try {
        for (auto _ : state) {
            QElapsedTimer clock;
            clock.start();
            rounds.push_back(TakeRoad(night));
            state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        }
    } catch (const std::runtime_error& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const auto figure = [&](const std::function<std::vector<double>(const Round&)>& ticks) {
        std::vector<double> p99;
        std::vector<double> longest;
        for (const Round& round : rounds) {
            const std::vector<double> lateness = ticks(round);
            p99.push_back(bench::Percentile(lateness, 0.99));
            longest.push_back(bench::Percentile(lateness, 1));
        }
        return Figure{bench::Median(p99), bench::Median(longest)};
    };
    for (std::size_t s = 0; s < rounds.front().Steps.size(); ++s) {
        StepFigures.emplace_back(rounds.front().Steps[s].Name,
                                 figure([&](const Round& round) { return round.Steps[s].LatenessMs; }));
    }
    RestFigure = StepFigures.front().second;
    RoadFigure = figure([](const Round& round) {
        std::vector<double> all;
        for (std::size_t s = 1; s < round.Steps.size(); ++s) {
            all.insert(all.end(), round.Steps[s].LatenessMs.begin(), round.Steps[s].LatenessMs.end());
        }
        return all;
    });
    for (const Round& round : rounds) {
        for (const CodedStall& stall : round.Stalls) {
            auto& [count, longest] = StallsByCode[stall.Code];
            ++count;
            if (stall.DurationMs >= longest) {
                LongestStacks[stall.Code] = stall.Stack;
            }
            longest = std::max(longest, stall.DurationMs);
        }
    }
    state.counters["RoadP99Ms"] = RoadFigure.P99Ms;
    state.counters["RoadLongestMs"] = RoadFigure.LongestMs;
    state.counters["RestP99Ms"] = RestFigure.P99Ms;
    state.counters["RestLongestMs"] = RestFigure.LongestMs;
    RealNight = night.Real;
}
BENCHMARK(BM_MainRoad)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintFigures(const bench::BenchTimes&) {
    if (StepFigures.empty()) {
        return;
    }
    fmt::print("UI-thread stalls over the main road on {}, medians of the rounds (99th percentile / longest):\n",
               RealNight ? "the M 94 night" : "twelve generated frames");
    for (const auto& [name, figure] : StepFigures) {
        fmt::print("  {:<14} {:8.1f} ms {:8.1f} ms\n", name, figure.P99Ms, figure.LongestMs);
    }
    fmt::print("The whole road: {:.1f} ms at the 99th percentile, longest {:.1f} ms, against {:.1f} ms and {:.1f} ms "
               "for the window at rest (goal: no stall over {:.0f} ms on an idle machine, {})\n",
               RoadFigure.P99Ms, RoadFigure.LongestMs, RestFigure.P99Ms, RestFigure.LongestMs, StallGoalMs,
               RoadFigure.LongestMs <= StallGoalMs ? "met" : "NOT met");
    std::vector<std::pair<std::string, std::pair<int, double>>> codes(StallsByCode.begin(), StallsByCode.end());
    std::ranges::sort(codes, [](const auto& a, const auto& b) { return a.second.second > b.second.second; });
    fmt::print("Stalls over {:.0f} ms named by the watchdog, over all rounds (count, longest):\n",
               app::UiWatchdog::StallMs);
    const char* stacks = std::getenv("HALVORN_STALL_STACKS");
    for (const auto& [code, seen] : codes) {
        fmt::print("  {:4} {:8.1f} ms  {}\n", seen.first, seen.second, code);
        if (stacks != nullptr && std::string(stacks) == "1") {
            for (const std::string& frame : LongestStacks[code]) {
                fmt::print("         {}\n", frame);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithQt(
        argc, argv, [] {}, PrintFigures);
}
