// A colour picture from the window: an HOO picture of two generated 20-frame sessions (Ha and OIII, cut from one
// sky) made through the colour panel of the main view model with its real services, each role stacked anew, against
// what a user runs by hand for the same picture: `hvtool stack` of each role's frames with the same reference, then
// `hvtool combine-files` of the two stacks. The two alternate, best of 3 each; the ratio is printed at the end
// (goal: at most 1.15x).
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/BenchWindow.h"
#include "support/PeerTool.h"
#include "support/QtBench.h"
#include "support/ShiftedNight.h"

#include "viewmodels/colour/ColourPanel.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int Attempts = 3;
constexpr int FramesPerFilter = 20;

struct Nights {
    bench::BenchFolder Root{"vm-colour"};
    fs::path Frames = Root / "ngc7000";

    Nights() {
        for (const auto& [filter, seed] : {std::pair("Ha", 5u), std::pair("OIII", 5u)}) {
            // One sky for both filters (one seed): the stacks line up as a night's filters do.
            bench::WriteShiftedNight(Frames / filter, {.Frames = FramesPerFilter,
                                                       .Width = 1600,
                                                       .Height = 1200,
                                                       .Filter = filter,
                                                       .Object = "NGC 7000",
                                                       .Seed = seed});
        }
        setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    }
};

Nights& TheNights() {
    static Nights nights;
    return nights;
}

// The window, both sessions scanned (the folder's subfolders are scanned too).
struct Window : bench::BenchWindow {
    explicit Window(const Nights& nights) : BenchWindow(nights.Root / "db" / "scans.db", nights.Frames) {}

    // One HOO picture, both roles stacked anew; its seconds, or none when it failed.
    std::optional<double> Picture() {
        app::ColourPanel& colour = *ViewModel.Colour();
        const auto options = colour.ColourOptions(QStringLiteral("NGC 7000"));
        if (options.empty()) {
            return std::nullopt;
        }
        const auto started = std::chrono::steady_clock::now();
        colour.BuildColourPicture({.Option = options.front(), .Rebuild = {'H', 'O'}});
        WaitWhile([&] { return colour.ColourRunning(); });
        if (!colour.LastRun() || !colour.LastRun()->Picture) {
            return std::nullopt;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
};

using bench::Best;

std::vector<double> WindowSeconds;
std::vector<double> PeerSeconds;

void BM_WindowAgainstHvtool(benchmark::State& state) {
    Nights& nights = TheNights();
    Window window(nights);
    for (auto _ : state) {
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            const auto windowSeconds = window.Picture();
            if (!windowSeconds) {
                const std::string status = window.ViewModel.StatusBar()->Status().toStdString();
                state.SkipWithError(("the window's picture failed: " + status).c_str());
                return;
            }
            WindowSeconds.push_back(*windowSeconds);
            const auto started = std::chrono::steady_clock::now();
            std::vector<std::string> combine{HVTOOL_PATH, "combine-files"};
            for (const ColourStackPlan& plan : window.ViewModel.Colour()->LastRun()->Plans) {
                std::vector<std::string> stack{HVTOOL_PATH, "stack"};
                for (const FrameResult& frame : plan.Frames) {
                    stack.push_back(frame.Path);
                }
                const std::string out = (nights.Root / fmt::format("peer_{}.fits", plan.Role)).string();
                stack.insert(stack.end(), {"--out", out, "--reference", std::to_string(plan.Reference)});
                bench::RunPeerTool(stack);
                combine.push_back(out);
                combine.insert(combine.end(), {"--role", out + "=" + std::string(1, plan.Role)});
            }
            combine.insert(combine.end(), {"--palette", "hoo", "--out", (nights.Root / "peer_hoo.fits").string()});
            bench::RunPeerTool(combine);
            PeerSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
    }
}
BENCHMARK(BM_WindowAgainstHvtool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PrintRatio(const bench::BenchTimes&) {
    const double window = Best(WindowSeconds);
    const double peer = Best(PeerSeconds);
    if (window > 0 && peer > 0) {
        fmt::print("An HOO picture of 2 x {} generated frames from the window takes {:.2f}x the time of hvtool stack "
                   "and combine-files ({:.0f} ms vs {:.0f} ms, best of {}; goal: at most 1.15x)\n",
                   FramesPerFilter, window / peer, 1000 * window, 1000 * peer, Attempts);
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunWithQt(
        argc, argv, [] { TheNights(); }, PrintRatio);
}
