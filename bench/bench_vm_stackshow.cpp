// Showing a stored colour stack from My Stacks: a generated 6000 x 4000 colour stack, not cached, read and drawn
// through the library panel of the window with its real services until the stack is on screen, against reading the
// same file and rendering its preview at 2400 in this process. The two alternate, best of 3 each; the ratio is
// printed at the end (goal: at most 1.3x).
#include "support/BenchFolder.h"
#include "support/QtBench.h"

#include "display/StackPreview.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "stores/StackStore.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/library/LibraryPanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int Attempts = 3;
// One plane is 24 million samples, so the three planes of floats take 288 million bytes in memory.
constexpr int Width = 6000;
constexpr int Height = 4000;
// Passed only to the peer's rendering. The panel is given no size here, so the comparison holds
// only while this equals the size the panel draws at.
constexpr int PreviewSide = 2400;

// Folder comes first because Root and Path are initialised from it, in declaration order.
struct Stack {
    bench::BenchFolder Folder{"vm_stackshow"};
    fs::path Root = Folder.Path();
    fs::path Path = Folder / "colour_stack.fits";
};

// The lambda runs once, on the first call, and writes the file before any caller gets the
// reference. The object is static inside the lambda, so the reference stays valid after it
// returns.
const Stack& TheStack() {
    static const Stack& stack = [] () -> const Stack& {
        static Stack made;
        std::vector<FloatBuffer> planes(3, FloatBuffer(static_cast<std::size_t>(Width) * Height));
        // A fixed seed repeats the same noise on each run. One generator runs on through all three
        // planes, so their samples differ. The mean of 0.1 is also the sky level given to the
        // peer's rendering below.
        std::mt19937 random(3);
        std::normal_distribution<float> noise(0.1f, 0.01f);
        for (FloatBuffer& plane : planes) {
            for (float& sample : plane) {
                sample = noise(random);
            }
        }
        // The values 1.1, 1 and 1.2 appear again as the peer's gains, and the two places have to
        // be changed together.
        const FitsWriter::Cards cards{{"OBJECT", "Generated"}, {"XKGAINR", "1.1"}, {"XKGAING", "1"}, {"XKGAINB", "1.2"}};
        FitsWriter::WritePlanes(made.Path, planes, Width, Height, &cards);
        return made;
    }();
    return stack;
}

// The fastest attempt is the one least disturbed by other load: 0.9, 0.7 and 0.8 give 0.7. An
// empty list gives 0, which PrintRatio takes as no result.
double Best(const std::vector<double>& seconds) {
    return seconds.empty() ? 0 : *std::ranges::min_element(seconds);
}

std::vector<double> PanelSeconds;
std::vector<double> PeerSeconds;

// Drives the panels as a click in the library would: the library panel hands the chosen card to
// the stored stacks, which put the picture on the shown-stack panel. Each attempt times this path
// and then the plain read and render, so slow changes in the machine's speed touch both sides
// alike.
void BM_LibraryShowAgainstReadAndRender(benchmark::State& state) {
    const Stack& stack = TheStack();
    app::QtServices services;
    app::AsyncRunner runner(services.Services());
    app::NightVision night(false);
    // The database and the stack folder lie in the benchmark's own folder, apart from the user's
    // stacks.
    app::StackEntries entries(runner, stack.Root / "scans.db", stack.Root / "stacks");
    const app::PanelState panelState;
    app::ShownStackPanel shown({.Night = night,
                                .State = panelState,
                                .ShowSelectedFrame = [] {}});
    app::StoredStacks stored({.Runner = runner,
                              .Status = [](const QString&, bool) {},
                              .Entries = entries,
                              .Shown = shown,
                              .Night = night,
                              .State = panelState,
                              .SetHasStack = [](bool) {}});
    app::LibraryPanel library({.Runner = runner,
                               .Status = [](const QString&, bool) {},
                               .Entries = entries,
                               .ShowCard =
                                   [&](const app::RecentStackCard& card) {
                                       // Runs when the library shows a card, and links it to the
                                       // stored stacks. It captures by reference, which works
                                       // because stored is declared before the library panel and
                                       // outlives it.
                                       stored.ShowStored(card.Entry, card.Target, card.Filter);
                                   },
                               .KeptRecentStacks = [] { return 12; },
                               .PreviewFolder = stack.Root / "stack-previews"});
    // Stored before the list is refreshed, so that the refresh finds it. The time is floored
    // because a finer clock value does not convert to whole seconds implicitly.
    entries.Stacks()->Put({.Key = "generated",
                           .Path = stack.Path.string(),
                           .Kept = true,
                           .Frames = 10,
                           .Caption = "generated",
                           .Created = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())});
    // Watches both panels, since showing a card begins in the library and goes on in the stored
    // stacks. Waiting for one alone could end before the picture is there.
    const auto idle = [&] {
        while (library.IsBusy() || stored.IsReading()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };
    // The list is read and waited for outside the measured time, and ShowStack(0) below needs its
    // first card to exist.
    library.RefreshLibraryStacks();
    idle();
    for (auto _ : state) {
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            stored.ForgetStackPictures("generated"); // not yet cached
            const auto started = std::chrono::steady_clock::now();
            library.ShowStack(0);
            idle();
            PanelSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            // Being idle does not prove success, as a failed read ends the wait too, so the result
            // is checked before the peer runs.
            if (!shown.StackShown()) {
                state.SkipWithError("the stack was not shown");
                return;
            }

            const auto peerStarted = std::chrono::steady_clock::now();
            const FitsImage image = FitsReader::Read(stack.Path);
            // The spans only point into the image's planes and copy no samples, so the image has
            // to live until the rendering is done.
            std::vector<std::span<const float>> planes;
            for (const FloatBuffer& plane : image.Planes) {
                planes.emplace_back(plane.data(), plane.size());
            }
            const std::vector<double> gains{1.1, 1.0, 1.2};
            const std::vector<double> skies{0.1, 0.1, 0.1};
            // Keeps the compiler from dropping a rendering whose result nobody uses.
            benchmark::DoNotOptimize(StackPreview::Render(planes, image.Width, image.Height, gains, skies, PreviewSide, 0));
            PeerSeconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - peerStarted).count());
        }
    }
    runner.Shutdown();
}
// The single iteration holds all attempts of both sides, so the time the library reports for it is
// their sum. The ratio comes from the two lists instead, and PrintRatio ignores the times it is
// handed.
BENCHMARK(BM_LibraryShowAgainstReadAndRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PrintRatio(const bench::BenchTimes&) {
    const double panel = Best(PanelSeconds);
    const double peer = Best(PeerSeconds);
    // Both sides need at least one attempt, which also rules out a division by zero. The lists are
    // in seconds, hence the factor of 1000 in the printed milliseconds.
    if (panel > 0 && peer > 0) {
        fmt::print("Showing a stored {} x {} colour stack from My Stacks takes {:.2f}x the time of reading and "
                   "rendering it ({:.0f} ms vs {:.0f} ms, best of {}; goal: at most 1.3x)\n",
                   Width, Height, panel / peer, 1000 * panel, 1000 * peer, Attempts);
    }
}

} // namespace

// The setup step draws the 72 million samples and writes the file, so none of that falls into an
// attempt.
int main(int argc, char** argv) {
    return halvorn::bench::RunWithQt(argc, argv, [] { TheStack(); }, PrintRatio);
}
