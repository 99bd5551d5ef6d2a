// The Annotate view's model with its real services on a generated 6000 x 4000 colour stack with WCS cards: opening
// it (reading, rendering, building the annotations and the first compose on screen) against the engine's full
// render of the same file (read, layer, RenderFull) alone, alternating, best of 3 (target: at most 1.3 times). One
// redraw with six close-ups is printed too.
#include "support/BenchFolder.h"
#include "support/PlacedStack.h"
#include "support/QtBench.h"

#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "pictures/FitsReader.h"
#include "services/NightVision.h"
#include "viewmodels/annotate/AnnotateViewModel.h"
#include "viewmodels/annotate/InsetChoice.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/QtServices.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;
using Clock = std::chrono::steady_clock;

// Changing the size here means changing the text in main too, which spells out 6000 x 4000 by
// hand.
constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int Rounds = 3;
constexpr double OpenTarget = 1.3;

// Members are built in the order written: the folder before the path inside it, the services
// before the runner, the runner and night vision before the model that is given them. Destruction
// runs backwards, so the model goes first and the folder last.
struct Annotate {
    bench::BenchFolder Folder{"annotate"};
    fs::path Stack = Folder.Path() / "M87_stack.fits";
    app::NightVision Night{false};
    app::QtServices Services;
    app::AsyncRunner Runner{Services.Services()};
    app::AnnotateViewModel Model{{.Runner = Runner, .Night = Night}};

    Annotate() { testing::WritePlacedStack(Stack, Width, Height); }

    void WaitIdle() {
        // There is no time limit: the loop ends only when both flags are down. Checking one alone
        // could stop while the other kind of work is still running.
        while (Model.Busy() || Model.Drawing()) {
            // Events are handled for about 2 ms at a time, then the flags are read again.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
        }
    }
};

// Built on the first call, not during static initialisation, which would run before main.
Annotate& TheAnnotate() {
    static Annotate annotate;
    return annotate;
}

double Seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Zero means not measured. main prints a line only for a value above zero, so a benchmark that was
// filtered out or skipped leaves no line.
double OpenRatio = 0;
double RedrawMs = 0;

void BM_OpenAgainstRenderFull(benchmark::State& state) {
    Annotate& annotate = TheAnnotate();
    for (auto _ : state) {
        // Larger than any real time, so the first round always replaces it.
        double bestModel = 1e300;
        double bestPeer = 1e300;
        for (int round = 0; round < Rounds; ++round) {
            // The peer and the model take turns within one iteration, so a slow drift in the
            // machine's load touches both.
            bestPeer = std::min(bestPeer, Seconds([&] {
                const FitsImage image = FitsReader::Read(annotate.Stack);
                EditLayer::PlaneList planes;
                for (const FloatBuffer& plane : image.Planes) {
                    // Copies the plane into a vector the layer can own; the copy counts towards
                    // the peer's time.
                    planes.emplace_back(plane.begin(), plane.end());
                }
                EditPipeline pipeline(
                    std::make_shared<EditLayer>(std::move(planes), image.Width, image.Height, 1600, false));
                pipeline.SetFitFullResolution(true);
                benchmark::DoNotOptimize(pipeline.RenderFull());
            }));
            // Outside the timing, so that each round opens into a cleared model without paying for
            // the clearing.
            annotate.Model.Clear();
            bestModel = std::min(bestModel, Seconds([&] {
                annotate.Model.LoadAsync(QString::fromStdString(annotate.Stack.string()));
                // The wait is timed too, to count work still under way when LoadAsync returns.
                annotate.WaitIdle();
            }));
            // An opening that failed could look very fast, so it ends the benchmark with the
            // model's note, and OpenRatio stays unset.
            if (!annotate.Model.Solved() || annotate.Model.Picture().isNull()) {
                state.SkipWithError(annotate.Model.Note().toStdString().c_str());
                return;
            }
        }
        state.counters["ModelMs"] = bestModel * 1000;
        state.counters["PeerMs"] = bestPeer * 1000;
        OpenRatio = bestModel / bestPeer;
        state.counters["Ratio"] = OpenRatio;
        state.SetIterationTime(bestModel);
    }
}
BENCHMARK(BM_OpenAgainstRenderFull)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_RedrawWithSixCloseUps(benchmark::State& state) {
    Annotate& annotate = TheAnnotate();
    // Loads the stack here if the opening benchmark did not run or did not end with a solved
    // picture.
    if (!annotate.Model.Solved()) {
        annotate.Model.LoadAsync(QString::fromStdString(annotate.Stack.string()));
        annotate.WaitIdle();
    }
    annotate.Model.ChooseAllInsets(false);
    // A picture with fewer than six choices gets all of them chosen.
    for (qsizetype i = 0; i < std::min<qsizetype>(6, annotate.Model.InsetChoices().size()); ++i) {
        annotate.Model.InsetChoices()[i]->setProperty("Chosen", true);
    }
    // Redraws caused by the choices must finish before the timing starts.
    annotate.WaitIdle();
    for (auto _ : state) {
        const double seconds = Seconds([&] {
            // Each iteration flips the close-ups, so of the two registered iterations one ends
            // with them on, whichever state came first. Only that one goes into RedrawMs; the
            // benchmark's own figure covers both.
            annotate.Model.SetInsetsOn(!annotate.Model.InsetsOn());
            annotate.WaitIdle();
        });
        if (annotate.Model.InsetsOn()) {
            RedrawMs = seconds * 1000;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_RedrawWithSixCloseUps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithQt(
        argc, argv, [] { TheAnnotate(); },
        [](const bench::BenchTimes&) {
            if (OpenRatio > 0) {
                fmt::print("opening a 6000 x 4000 stack with WCS cards: {:.3f} times the full render alone (target at "
                           "most {:.2f}: {})\n",
                           OpenRatio, OpenTarget, OpenRatio <= OpenTarget ? "met" : "NOT met");
            }
            if (RedrawMs > 0) {
                fmt::print("one redraw of the display copy with six close-ups: {:.1f} ms\n", RedrawMs);
            }
        });
}
