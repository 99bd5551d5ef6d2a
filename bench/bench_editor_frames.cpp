// The editor window's frames while a user works on a 6000×4000 colour picture: turning the wheel over the canvas
// (a notch in, a notch out), panning it at 1:1, and dragging a point of the tone curve, against a bare Qt Quick
// window (bench_ui_bare's, in this process) whose label moves a pixel a frame. Each input, or each move of the
// label, is timed to its frame on screen; each round gives the 95th percentile of its 60 frames, and the bare
// window's round runs just before the editor's, so both see the same load. Median of 5 rounds; goal: at most
// 16.7 ms at the 95th percentile. Headless by default; QT_QPA_PLATFORM=xcb under xvfb-run draws on X11.
#include "support/BigColourPicture.h"
#include "support/EditorGestures.h"
#include "support/Percentiles.h"
#include "support/QtBench.h"
#include "support/UiWindow.h"
#include "ui_bare/BareWindowQml.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <fmt/format.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VeldrinPlugin)

namespace {

using namespace halvorn;
using bench::FrameWaiter;

constexpr int FramesARound = bench::EditorGestures::Frames;
constexpr double FrameGoalMs = 16.7;

// The bare window, its label moved one pixel each frame.
struct Bare {
    QQmlApplicationEngine Engine;
    QQuickWindow* Window = nullptr;
    QQuickItem* Label = nullptr;

    Bare() {
        Engine.loadData(bench::BareWindowQml);
        Window = qobject_cast<QQuickWindow*>(Engine.rootObjects().value(0));
        if (Window == nullptr ||
            (Label = bench::Named(Window->contentItem(), QStringLiteral("BareLabel"))) == nullptr) {
            throw std::runtime_error("the bare window did not load");
        }
    }

    std::vector<double> Frames() {
        FrameWaiter frames(*Window);
        frames.Show();
        std::vector<double> ms;
        for (int i = 0; i < FramesARound; ++i) {
            ms.push_back(frames.Show([&] { Label->setX(Label->x() + (i % 2 == 0 ? 1 : -1)); }));
        }
        return ms;
    }
};

// The main window with the editor window open on the picture.
struct Editor {
    bench::UiWindow Main;
    std::unique_ptr<bench::EditorGestures> Gestures;

    Editor() {
        if (bench::TimeToFirstPreview(Main, [&] { emit Main.ViewModel().EditorRequested(bench::BigSource); }) < 0) {
            throw std::runtime_error("the editor window drew no picture");
        }
        Gestures = std::make_unique<bench::EditorGestures>(Main.Shell->Editor());
    }
    ~Editor() {
        Gestures.reset();
        bench::CloseEditor(Main);
    }
};

// Made before the benchmarks run and gone before the application is: windows outlive no QGuiApplication.
std::unique_ptr<Bare> TheBare;
std::unique_ptr<Editor> TheEditor;

// Each gesture's figures for the summary: the medians of the rounds' 95th percentiles.
struct Figure {
    double P95Ms = 0;
    double BareP95Ms = 0;
};
std::map<std::string, Figure> Figures;

// Rounds of the bare window's frames, then the gesture's.
void Frames(benchmark::State& state, const std::string& name,
            const std::function<std::vector<double>(Editor&)>& gesture) {
    Editor& editor = *TheEditor;
    Bare& bare = *TheBare;
    std::vector<double> gestureP95;
    std::vector<double> bareP95;
    std::vector<double> all;
    try {
        for (auto _ : state) {
            bareP95.push_back(bench::Percentile(bare.Frames(), 0.95));
            const std::vector<double> ms = gesture(editor);
            gestureP95.push_back(bench::Percentile(ms, 0.95));
            all.insert(all.end(), ms.begin(), ms.end());
            state.SetIterationTime(bench::Median(ms) / 1000);
        }
    } catch (const std::runtime_error& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const Figure figure{bench::Median(gestureP95), bench::Median(bareP95)};
    Figures[name] = figure;
    state.counters["P95Ms"] = figure.P95Ms;
    state.counters["BareP95Ms"] = figure.BareP95Ms;
    state.counters["MedianMs"] = bench::Median(all);
    state.counters["LongestMs"] = bench::Percentile(all, 1);
}

void BM_ZoomFrames(benchmark::State& state) {
    Frames(state, "wheel zoom", [](Editor& editor) { return editor.Gestures->Zoom(); });
}
BENCHMARK(BM_ZoomFrames)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PanFrames(benchmark::State& state) {
    Frames(state, "pan at 1:1", [](Editor& editor) { return editor.Gestures->Pan(); });
}
BENCHMARK(BM_PanFrames)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CurveDragFrames(benchmark::State& state) {
    Frames(state, "curve drag", [](Editor& editor) {
        std::vector<double> ms = editor.Gestures->CurveDrag();
        editor.Gestures->ResetCurve();
        return ms;
    });
}
BENCHMARK(BM_CurveDragFrames)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithQt(
        argc, argv,
        [] {
            bench::BigColourPicture();
            TheBare = std::make_unique<Bare>();
            TheEditor = std::make_unique<Editor>();
        },
        [](const bench::BenchTimes&) {
            TheEditor.reset();
            TheBare.reset();
            for (const auto& [name, figure] : Figures) {
                fmt::print("The editor's {}: {:.2f} ms from input to frame at the 95th percentile against {:.2f} ms "
                           "for the bare window's: {:.2f}x (goal: at most {} ms, {})\n",
                           name, figure.P95Ms, figure.BareP95Ms, figure.P95Ms / figure.BareP95Ms, FrameGoalMs,
                           figure.P95Ms <= FrameGoalMs ? "met" : "NOT met");
            }
        });
}
