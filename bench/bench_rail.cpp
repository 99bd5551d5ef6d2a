// The rail and the frame list over 10,000 rows of 40 sessions (records made in memory, no file read): rebuilding
// the sessions, the rail and the sorted list after a verdict change, and a sort of the list by each key. The peer,
// timed in the same run, is a plain sort of the same rows by path. The times against their ceilings (100 ms and
// 20 ms, what a 120 ms drain tick leaves) are printed at the end.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/QtBench.h"

#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/common/RowOrder.h"
#include "viewmodels/owner/MainViewModel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace halvorn;

constexpr int Rows = 10'000;
constexpr int Sessions = 40;
constexpr int Targets = 8;

// A measured light frame of session s: five filters of eight targets over two folders, the values spread.
FrameResult Frame(int i) {
    const int session = i % Sessions;
    static const char* const Filters[] = {"L", "R", "G", "B", "Ha"};
    FrameResult result;
    result.Path = fmt::format("/astro/{}/target{}/{}_Light_{:05}.fits", 2024 + session % 2, session % Targets,
                              Filters[session / Targets], i);
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.Instrument = "ZWO ASI2600MM";
    result.Object = fmt::format("NGC {}", 100 + session % Targets);
    result.Filter = Filters[session / Targets];
    result.ExpTime = "300";
    result.DateObs = fmt::format("2024-03-{:02}T{:02}:{:02}:{:02}", 10 + session % 3, 20 + i % 4, i % 60, i / 60 % 60);
    result.NStars = 40 + (i * 7) % 300;
    result.NShapeStars = result.NStars / 2;
    result.MedianFwhm = 2 + (i % 97) / 30.0;
    result.PixelScale = i % 11 == 0 ? std::nullopt : std::optional<double>(1.2);
    result.CoherentEllip = (i % 53) / 100.0;
    result.TrailAngle = (i * 13) % 180;
    result.Altitude = i % 17 == 0 ? std::nullopt : std::optional<double>(20 + i % 60);
    return result;
}

// The view model keeps its settings and crash notes in the user's folders: these go to a bench folder.
struct UserFolders {
    bench::BenchFolder Root{"rail"};

    UserFolders() {
        setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    }
};

struct Window {
    UserFolders Folders;
    app::AppSettings Settings;
    app::NightVision Night{false};
    app::QtServices Services;
    app::MainViewModel ViewModel{Settings, nullptr, Services.Services(), Night, {}};

    Window() {
        for (int i = 0; i < Rows; ++i) {
            ViewModel.Frames()->InsertRow(Frame(i));
        }
        ViewModel.Rail()->RebuildTargets();
        ViewModel.Rail()->RebuildSessions();
        ViewModel.Frames()->ApplyFilter();
    }
};

Window& TheWindow() {
    static Window window;
    return window;
}

void BM_PeerSortByPath(benchmark::State& state) {
    auto rows = TheWindow().ViewModel.Frames()->AllRows();
    for (auto _ : state) {
        std::reverse(rows.begin(), rows.end());
        std::sort(rows.begin(), rows.end(),
                  [](const app::FrameRow* a, const app::FrameRow* b) { return a->Result().Path < b->Result().Path; });
    }
}
BENCHMARK(BM_PeerSortByPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RebuildAfterVerdictChange(benchmark::State& state) {
    auto& vm = TheWindow().ViewModel;
    vm.Frames()->SetSort(app::SortKey::Quality, false);
    app::FrameRow* row = vm.Frames()->AllRows()[Rows / 2];
    bool rejected = false;
    for (auto _ : state) {
        // The verdict pass's own grading is not timed: what follows it is.
        state.PauseTiming();
        rejected = !rejected;
        const_cast<FrameResult&>(row->Result()).Verdict = rejected ? "bad" : "good";
        state.ResumeTiming();
        vm.Rail()->RebuildSessions();
        vm.Frames()->ApplyFilter();
    }
    if (vm.Rail()->Sessions().size() != Sessions) {
        state.SkipWithError("the rows did not make 40 sessions");
    }
}
BENCHMARK(BM_RebuildAfterVerdictChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortBy(benchmark::State& state) {
    auto& vm = TheWindow().ViewModel;
    const auto key = static_cast<app::SortKey>(state.range(0));
    state.SetLabel(app::RowOrder::NameOf(key).toStdString());
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        vm.Frames()->SetSort(key, descending);
    }
}
BENCHMARK(BM_SortBy)
    ->DenseRange(0, static_cast<int>(app::SortKey::Exposure))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PrintFigures(const bench::BenchTimes& times) {
    const auto time = [&](const std::string& name) {
        const auto found = times.find(name + "/real_time");
        return found == times.end() ? 0.0 : found->second;
    };
    const double peer = time("BM_PeerSortByPath");
    fmt::print("Rebuilding sessions, rail and the sorted list of {} rows in {} sessions after a verdict change: "
               "{:.1f} ms (ceiling 100 ms)\n",
               Rows, Sessions, time("BM_RebuildAfterVerdictChange"));
    double slowest = 0;
    std::string slowestKey;
    for (int key = 0; key <= static_cast<int>(app::SortKey::Exposure); ++key) {
        const double sort = time(fmt::format("BM_SortBy/{}", key));
        if (sort > slowest) {
            slowest = sort;
            slowestKey = app::RowOrder::NameOf(static_cast<app::SortKey>(key)).toStdString();
        }
    }
    fmt::print("The slowest sort of the list, by {}: {:.1f} ms (ceiling 20 ms); a plain sort of the rows by path "
               "takes {:.1f} ms\n",
               slowestKey, slowest, peer);
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunWithQt(
        argc, argv, [] { TheWindow(); }, PrintFigures);
}
