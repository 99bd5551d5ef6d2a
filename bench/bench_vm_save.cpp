// Saving the stack on screen as JPEG from the window: a generated 6000 x 4000 colour stack saved through the Save
// model of the program (read, rendered and encoded on its pool, the event loop turning until it is done), against
// the same file read, rendered by StackExport::Render and written by StackImageWriter::WriteJpeg in this thread.
// The ratio is printed at the end (goal: at most 1.1x).
#include "support/BenchFolder.h"
#include "support/QtBench.h"

#include "display/StackExport.h"
#include "export/StackImageWriter.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/saving/SavePanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <fmt/format.h>

#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int Width = 6000;
constexpr int Height = 4000;
// Both sides must use this one level: the peer passes it to Render, and the panel gets it through
// SetSaveStretch.
constexpr int Level = 1;

// Root has to stay above File, whose initialiser uses it. The object is a static of TheStack, so
// the file is written once and serves both benchmarks.
struct Stack {
    bench::BenchFolder Root{"vm-save"};
    fs::path File = Root / "stack.fits";

    Stack() {
        std::mt19937 random(11);
        std::normal_distribution<float> noise(0.0f, 4.0f);
        std::vector<FloatBuffer> planes;
        for (int p = 0; p < 3; ++p) {
            FloatBuffer plane(static_cast<std::size_t>(Width) * Height);
            for (std::size_t i = 0; i < plane.size(); ++i) {
                // Each plane has its own level and a slope of 0.05 per column: before noise, plane
                // 0 starts at 900, and plane 2 ends its rows at 900 + 60 + 5999 x 0.05 = 1259.95.
                // One generator runs through all planes, so their noise differs.
                plane[i] = 900.0f + 30.0f * p + static_cast<float>(i % Width) * 0.05f + noise(random);
            }
            planes.push_back(std::move(plane));
        }
        FitsWriter::WritePlanes(File, planes, Width, Height);
    }
};

Stack& TheStack() {
    static Stack stack;
    return stack;
}

// The file is read inside the loop, so that every iteration pays for reading, rendering and
// encoding, as a save from the panel does. The render side is the panel's own constant and follows
// it when it changes.
void PeerRenderAndWrite(benchmark::State& state) {
    const Stack& stack = TheStack();
    for (auto _ : state) {
        const StretchedImage image =
            StackExport::Render(FitsReader::Read(stack.File), Level, app::SavePanel::RenderSide);
        app::StackImageWriter::WriteJpeg(image, stack.Root / "peer.jpg");
    }
}
BENCHMARK(PeerRenderAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void SavePanelJpeg(benchmark::State& state) {
    const Stack& stack = TheStack();
    app::QtServices services;
    app::AsyncRunner runner(services.Services());
    const app::NightVision night(false);
    app::StackEntries entries(runner, stack.Root / "scans.db", stack.Root / "stacks");
    const app::PanelState panelState;
    app::ShownStackPanel shown({.Night = night,
                                .State = panelState,
                                .ShowSelectedFrame = [] {}});
    // Only this small grey picture is on show; the large stack reaches the save model as the path
    // that ShownStackPath returns.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    shown.DisplayStack(picture, std::nullopt, QStringLiteral("bench"), 0, nullptr, QStringLiteral("bench"), 1);
    // The callbacks may hold the stack by reference because it is a static; the picture is
    // captured by value, which for a QImage shares the pixels instead of copying them.
    app::SavePanel save({.Runner = runner,
                         .Status = [](const QString&, bool) {},
                         .Entries = entries,
                         .Shown = shown,
                         .Night = night,
                         .State = panelState,
                         .ShownStackPath = [&stack] { return stack.File.string(); },
                         .FullResolution = [] { return false; },
                         .ShownPicture = [picture] { return picture; },
                         .ShownSkyNotes = [] { return std::optional<app::SkyNotes>(); },
                         .SaveWcs = [](const QString&) {},
                         .CopyImage = [](const QImage&) { return false; }});
    save.SetSaveStretch(Level);
    const QString target = QString::fromStdString((stack.Root / "panel.jpg").string());
    for (auto _ : state) {
        save.SaveStackAsync(target);
        while (save.IsSaving()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    // The runner is shut down while the services, the entries and the panels declared around it
    // still exist.
    runner.Shutdown();
}
// Real time is what counts here: the work runs on the pool, and the processor time of this thread
// would leave it out.
BENCHMARK(SavePanelJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithQt(argc, argv, [] { TheStack(); },
                            [](const bench::BenchTimes& times) {
                                // The names must be those of the two benchmark functions. When a
                                // filter leaves one of them out, its time is missing and no ratio
                                // is printed; 420 ms against 400 ms gives 1.05x.
                                const auto peer = bench::TimeOf(times, "PeerRenderAndWrite");
                                const auto panel = bench::TimeOf(times, "SavePanelJpeg");
                                if (peer && panel) {
                                    fmt::print("Save model {:.0f} ms, render and write {:.0f} ms: {:.2f}x (goal: at "
                                               "most 1.1x)\n",
                                               *panel, *peer, *panel / *peer);
                                }
                            });
}
