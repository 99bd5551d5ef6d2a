// Stacking from the window: the good frames of the real M 94 night (or, when the shared data is absent, twelve
// generated 2000 x 1500 frames cut from one sky) through the stack card of the main view model with its real
// services, against the night-stacking workflow called in this process with the same frames and reference. The two
// alternate, best of 3 each; the ratio is printed at the end (goal: at most 1.10x).
#include "support/BenchTimes.h"
#include "support/BenchWindow.h"
#include "support/QtBench.h"
#include "support/StackNightFolder.h"

#include "viewmodels/common/FrameRow.h"
#include "workflow/StackNight.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int Attempts = 3;
struct Night : bench::StackNightFolder {
    Night() : StackNightFolder("vm-stack") {}
};

Night& TheNight() {
    static Night night;
    return night;
}

// The window, its frames scanned; the card opens on the session of the selected frame.
struct Window : bench::BenchWindow {
    explicit Window(const Night& night) : BenchWindow(night.Root / "db" / "scans.db", night.Frames) {}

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

using bench::Best;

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
