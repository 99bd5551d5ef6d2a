// The colour-camera workflow from its window: the NGC 7023 night's stack (first night, four frames) run to the
// finished picture through the workflow window's model with its real services, every pause answered Continue, against
// what a user runs by hand for the same stack: `hvtool workflow osc ... run result`. No outside tools and no
// catalogue that answers, so both pass the same steps on. The two alternate, best of 3 each; then a second Run all
// over the fresh workflow, which runs nothing. Both ratios are printed at the end (goals: at most 1.1x; the fresh
// re-run within 20 ms).
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/BenchWindow.h"
#include "support/PeerTool.h"
#include "support/QtBench.h"

#include "viewmodels/common/QtServices.h"
#include "viewmodels/workflow/StackFilesSetup.h"
#include "viewmodels/workflow/WorkflowViewModel.h"

#include <QCoreApplication>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr int Attempts = 3;
constexpr auto Recipe = "osc";
constexpr auto Silent = "http://127.0.0.1:9";

struct Night {
    bench::BenchFolder Root{"vm-workflow"};
    fs::path Stack = Root / "ngc7023.fits";
    fs::path Inputs = Root / "inputs.json";
    bool Found = false;

    Night() {
        const fs::path frames = fs::path(HALVORN_SHARED_DATA) / "osc-ngc7023";
        if (!fs::exists(frames)) {
            return;
        }
        std::vector<std::string> stack{HVTOOL_PATH, "stack", "--out", Stack.string()};
        for (const auto& entry : fs::directory_iterator(frames)) {
            if (entry.path().filename().string().find("_20240730-") != std::string::npos) {
                stack.push_back(entry.path().string());
            }
        }
        std::sort(stack.begin() + 4, stack.end());
        bench::RunPeerTool(stack);
        std::ofstream(Inputs) << nlohmann::json{{"Camera", Stack.string()}}.dump();
        // Nothing of the user's: no outside tools on PATH, settings and caches in the run's folder.
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
        Found = true;
    }
};

Night& TheNight() {
    static Night night;
    return night;
}

template <typename Test> void WaitWhile(const Test& busy) { bench::BenchWindow::WaitWhile(busy); }

// The workflow window's model over the stack, the colour-camera workflow chosen.
struct Window {
    app::QtServices Services;
    std::unique_ptr<app::WorkflowViewModel> Model;

    explicit Window(const Night& night, int attempt) {
        FileWorkflowInputs::Files files;
        files.Camera = night.Stack;
        const fs::path scratch = night.Root / fmt::format("window-{}", attempt);
        fs::create_directories(scratch);
        GaiaConeQuery::Options catalogue;
        catalogue.Hosts = {Silent};
        Model = std::make_unique<app::WorkflowViewModel>(
            app::StackFilesSetup("NGC 7023", files, scratch, catalogue, nullptr, {}), Services.Services());
        for (const app::WorkflowItem& item : Model->Items()) {
            if (item.Flow().Id == Recipe) {
                Model->Select(item);
            }
        }
    }
    ~Window() {
        Model->Dispose();
        WaitWhile([&] { return Model->Busy(); });
    }

    // Run all to the result, each pause answered Continue; its seconds, or none when it did not end done.
    std::optional<double> RunAll() {
        const auto started = std::chrono::steady_clock::now();
        Model->RunAll();
        WaitWhile([&] {
            if (Model->Paused()) {
                Model->Continue();
            }
            return Model->Busy();
        });
        if (!Model->ResultReady()) {
            return std::nullopt;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
};

using bench::Best;

std::vector<double> WindowSeconds;
std::vector<double> PeerSeconds;
std::vector<double> FreshSeconds;

void BM_WindowAgainstHvtool(benchmark::State& state) {
    Night& night = TheNight();
    if (!night.Found) {
        state.SkipWithError("the shared NGC 7023 frames are absent");
        return;
    }
    for (auto _ : state) {
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            Window window(night, attempt);
            if (window.Model->SelectedItem()->Flow().Id != Recipe) {
                state.SkipWithError("the colour-camera workflow is not offered for the stack");
                return;
            }
            const std::optional<double> seconds = window.RunAll();
            if (!seconds) {
                state.SkipWithError(("the window's run failed: " + window.Model->Status().toStdString()).c_str());
                return;
            }
            WindowSeconds.push_back(*seconds);
            if (const std::optional<double> fresh = window.RunAll()) {
                FreshSeconds.push_back(*fresh);
            }
            const fs::path cache = night.Root / fmt::format("peer-{}", attempt);
            const auto started = std::chrono::steady_clock::now();
            bench::RunPeerTool({HVTOOL_PATH, "workflow", Recipe, "--inputs", night.Inputs.string(), "--cache",
                                cache.string(), "--gaia-hosts", Silent, "run", "result"});
            PeerSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
    }
}
BENCHMARK(BM_WindowAgainstHvtool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PrintRatio(const bench::BenchTimes&) {
    const double window = Best(WindowSeconds);
    const double peer = Best(PeerSeconds);
    if (window > 0 && peer > 0) {
        fmt::print("The NGC 7023 colour-camera workflow from its window takes {:.2f}x the time of hvtool workflow {} "
                   "({:.0f} ms vs {:.0f} ms, best of {}; goal: at most 1.1x)\n",
                   window / peer, Recipe, 1000 * window, 1000 * peer, Attempts);
        fmt::print("A second Run all over the fresh workflow takes {:.1f} ms (best of {}; goal: within 20 ms)\n",
                   1000 * Best(FreshSeconds), FreshSeconds.size());
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunWithQt(argc, argv, [] { TheNight(); }, PrintRatio);
}
