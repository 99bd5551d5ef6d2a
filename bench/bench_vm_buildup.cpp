// Watching a stack build up: the good frames of the real M 94 night (or, when the shared data is absent, twelve
// generated 2000 x 1500 frames cut from one sky) stacked through the stack card of the main view model with its
// real services, with "Show the build-up" on (every step drawn in the panel) against off. The two alternate, best
// of 3 each; the ratio is printed at the end (goal: at most 1.25x).
#include "support/BenchTimes.h"
#include "support/BenchWindow.h"
#include "support/QtBench.h"
#include "support/StackNightFolder.h"

#include "viewmodels/buildup/BuildUpPanel.h"
#include "viewmodels/stack/StackPanel.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int Attempts = 3;

struct Night : bench::StackNightFolder {
    Night() : StackNightFolder("vm-buildup") {}
};

Night& TheNight() {
    static Night night;
    return night;
}

// The window, its frames scanned; the card opens on the session of the selected frame.
struct Window : bench::BenchWindow {
    explicit Window(const Night& night) : BenchWindow(night.Root / "db" / "scans.db", night.Frames) {}

    // One stack through the card with the build-up on or off, until the panel has drawn its last step; its seconds,
    // or none when it failed.
    std::optional<double> Stack(bool buildUp) {
        app::StackPanel& card = *ViewModel.Stack();
        card.OpenStackDialog(0);
        card.SetStackUseGpu(false);
        card.SetStackBuildUp(buildUp);
        const auto started = std::chrono::steady_clock::now();
        card.RunStack();
        WaitWhile([&] { return card.IsStacking() || card.BuildUp()->IsBusy(); });
        if (!card.HasStack() || !card.StackProblem().isEmpty() || (buildUp && card.BuildUp()->BuildUpCount() < 2)) {
            return std::nullopt;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (buildUp) {
            Steps = card.BuildUp()->BuildUpCount();
            card.BuildUp()->CloseBuildUp();
        }
        Frames = card.LastStack()->UsedFrames;
        return seconds;
    }

    int Steps = 0;
    int Frames = 0;
};

using bench::Best;

std::vector<double> OnSeconds;
std::vector<double> OffSeconds;
int ShownSteps = 0;
int UsedFrames = 0;

void BM_BuildUpOnAgainstOff(benchmark::State& state) {
    Window window(TheNight());
    for (auto _ : state) {
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            const auto on = window.Stack(true);
            const auto off = window.Stack(false);
            if (!on || !off) {
                state.SkipWithError("a stack through the card failed");
                return;
            }
            OnSeconds.push_back(*on);
            OffSeconds.push_back(*off);
            ShownSteps = window.Steps;
            UsedFrames = window.Frames;
        }
    }
}
BENCHMARK(BM_BuildUpOnAgainstOff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PrintRatio(const bench::BenchTimes&) {
    const double on = Best(OnSeconds);
    const double off = Best(OffSeconds);
    if (on > 0 && off > 0) {
        fmt::print("Stacking {} {} frames from the window with the build-up shown ({} steps) takes {:.2f}x the time "
                   "without it ({:.0f} ms vs {:.0f} ms, best of {}; goal: at most 1.25x: {})\n",
                   UsedFrames, TheNight().Real ? "real M 94" : "generated", ShownSteps, on / off, 1000 * on, 1000 * off,
                   Attempts, on / off <= 1.25 ? "met" : "NOT met");
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunWithQt(
        argc, argv, [] { TheNight(); }, PrintRatio);
}
