// Scrolling the frame list with thumbnails, and the viewer's preview. A list of 5,000 rows of 1080 x 1920 frames is
// scrolled top to bottom a screenful (20 rows) at a time through the thumbnail loader with 4 workers, each screen
// waited for: the time per row (goal: at most 20 ms) and the resident memory after 5,000 rows against that after
// 600 (goal: at most 1.3x; the loader holds 600 thumbnails) are printed. The main view model's preview of a
// 6000 x 4000 frame (read and drawn; /0 without stars, /1 measured, with its star profile, field map and region
// tiles) is timed against `hvtool preview` of the same frame in the same run (goal: at most 1.5x).
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/BusySky.h"
#include "support/QtBench.h"

#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "viewmodels/common/FrameImages.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

#include <fmt/format.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

// The scroll loop indexes a whole screen of rows without a bounds check, so this must stay a
// multiple of ScreenRows: 5000 / 20 gives 250 full screens.
constexpr int ListRows = 5000;
// Must also be a multiple of ScreenRows, because the memory sample is taken only when a screen
// ends on exactly this row. 600 is reached at the end of the 30th screen.
constexpr int HeldRows = 600;
// Rows share these files by index modulo 24, so row 24 points at Light_00.fits again and the 5,000
// rows need only 24 files on disk.
constexpr int DistinctFrames = 24;
constexpr int ScreenRows = 20;
constexpr int Workers = 4;

// Root has to be declared before Frames and Large, since members are initialised in declaration
// order and both paths are built from it.
struct Folder {
    bench::BenchFolder Root{"vm-scroll"};
    fs::path Frames = Root / "lights";
    fs::path Large = Root / "large.fits";
    std::vector<Star> LargeStars; // the stars drawn into the large frame, as a scan would have measured them

    Folder() {
        fs::create_directories(Frames);
        for (int i = 0; i < DistinctFrames; ++i) {
            // The seed differs for each file, running from 1 to 24, so no two files are drawn from
            // the same settings. The large frame below uses 99.
            const auto settings =
                bench::BusySkySettings({.Width = 1080, .Height = 1920, .StarCount = 200, .Seed = std::uint64_t(i) + 1});
            testing::WriteSyntheticFits(Frames / fmt::format("Light_{:02}.fits", i),
                                        testing::MakeSyntheticFrame(settings).Image,
                                        testing::FitsSamples::UnsignedShort);
        }
        const auto large = bench::BusySkySettings({.Width = 6000, .Height = 4000, .StarCount = 2000, .Seed = 99});
        const auto drawn = testing::MakeSyntheticFrame(large);
        testing::WriteSyntheticFits(Large, drawn.Image, testing::FitsSamples::UnsignedShort);
        // The drawn stars are turned into measured ones, so no scan is needed. For a Gaussian,
        // sigma is the full width at half maximum divided by 2.3548: a width of 4.7096 gives 2.
        // The stars are entered as round, hence equal major and minor sigmas, zero ellipticity and
        // a weighted width equal to the plain one.
        for (const auto& star : drawn.Stars) {
            LargeStars.push_back({.X = star.X,
                                  .Y = star.Y,
                                  .Flux = star.Flux,
                                  .SigmaMajor = star.Fwhm / 2.3548,
                                  .SigmaMinor = star.Fwhm / 2.3548,
                                  .Fwhm = star.Fwhm,
                                  .WEllip = 0,
                                  .WFwhm = star.Fwhm});
        }
        // The final 1 overwrites values already in the environment. The benchmark that builds
        // AppSettings calls TheFolder() first, so these are in place by then, and the hvtool
        // process started later inherits them.
        setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// The first two numbers in statm are the total and the resident size, both in pages, so the second
// is multiplied by the page size: 25,600 pages of 4,096 bytes are 100 MB. If the file can't be
// read the result is 0, which makes PrintRatios leave out the memory line.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Both are set by BM_ScrollThumbnails and read by PrintRatios once the benchmarks are over. They
// stay 0 when the scroll benchmark is filtered out.
double ResidentAtHeld = 0;
double ResidentAtEnd = 0;

void BM_ScrollThumbnails(benchmark::State& state) {
    auto& folder = TheFolder();
    for (auto _ : state) {
        // Building the services and the 5,000 rows is kept out of the measured time.
        state.PauseTiming();
        app::NightVision night(false);
        app::QtServices services;
        app::FrameRowLook look(night);
        auto images = std::make_unique<app::FrameImages>(services.Services(), night, Workers);
        // The look holds a plain pointer to a loader owned by this function, which is why it is
        // cleared again before the loader is destroyed.
        look.Images = images.get();
        std::vector<std::unique_ptr<app::FrameRow>> rows;
        for (int i = 0; i < ListRows; ++i) {
            auto result = std::make_shared<FrameResult>();
            result->Path = (folder.Frames / fmt::format("Light_{:02}.fits", i % DistinctFrames)).string();
            result->ImageType = "Light Frame";
            result->Object = "M31";
            rows.push_back(std::make_unique<app::FrameRow>(result, look));
        }
        state.ResumeTiming();
        for (int first = 0; first < ListRows; first += ScreenRows) {
            for (int i = first; i < first + ScreenRows; ++i) {
                // The returned picture is ignored: the call is made for the loading it sets off,
                // which the loop below waits for.
                rows[static_cast<std::size_t>(i)]->Thumbnail();
            }
            // Both counts have to be zero, because a thumbnail that has left the queue may still
            // be in a worker's hands. Events are processed in short turns of about 2 ms, so that
            // results can reach this thread and the counts are looked at again soon.
            while (true) {
                const auto counts = images->Counted();
                if (counts.Queued == 0 && counts.InFlight == 0) {
                    break;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
            }
            // True once, when first is 580.
            if (first + ScreenRows == HeldRows) {
                ResidentAtHeld = ResidentMb();
            }
        }
        // Taken while the loader and the rows are still alive, so what they hold is counted, as it
        // was in the sample at 600 rows.
        ResidentAtEnd = ResidentMb();
        state.PauseTiming();
        // The pointer is cleared before the loader goes, so the rows, which outlive it by a
        // moment, can't reach a destroyed object through the look.
        look.Images = nullptr;
        images.reset();
        rows.clear();
        // The timer must be running again when the iteration ends, because the benchmark library
        // stops it itself at the end of the loop.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ListRows);
}
// Real time is needed because the work happens on worker threads, which the CPU time of this
// thread would miss. The fixed iteration count becomes part of the reported name, and PrintRatios
// looks for it there.
BENCHMARK(BM_ScrollThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Each iteration starts a new process, so the peer's time includes program start as well as
// reading, drawing and writing the PNG.
void BM_PeerHvtoolPreview(benchmark::State& state) {
    auto& folder = TheFolder();
    const fs::path out = folder.Root / "hvtool-preview.png";
    for (auto _ : state) {
        QProcess hvtool;
        hvtool.setStandardOutputFile(QProcess::nullDevice());
        hvtool.start(HVTOOL_PATH,
                     {"preview", QString::fromStdString(folder.Large.string()), QString::fromStdString(out.string())});
        // The -1 waits without a time limit. The wait also returns false when the program could
        // not be started.
        if (!hvtool.waitForFinished(-1) || hvtool.exitCode() != 0) {
            state.SkipWithError("hvtool preview failed");
        }
    }
}
BENCHMARK(BM_PeerHvtoolPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewModelPreview(benchmark::State& state) {
    auto& folder = TheFolder();
    app::AppSettings settings;
    app::NightVision night(false);
    app::QtServices services;
    app::MainViewModel viewModel(settings, nullptr, services.Services(), night, {});
    FrameResult result;
    result.Path = folder.Large.string();
    result.ImageType = "Light Frame";
    if (state.range(0) == 1) {
        result.Stars = folder.LargeStars; // with its star profile, field map and region tiles
    }
    // The row is inserted once, before the loop, so only showing it is timed.
    app::FrameRow* row = viewModel.Frames()->InsertRow(result);
    for (auto _ : state) {
        viewModel.Preview()->ShowPreview(row);
        while (viewModel.Preview()->IsRenderingPreview()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
        }
        // The wait above ends as soon as the flag drops, so one more pass handles events still
        // queued at that moment before the picture is checked.
        QCoreApplication::processEvents();
        if (viewModel.Preview()->Preview().isNull()) {
            state.SkipWithError("the frame was not drawn");
        }
    }
}
BENCHMARK(BM_ViewModelPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const bench::BenchTimes& times) {
    // Looks a benchmark up under the name with a fixed iteration count first, such as
    // BM_ScrollThumbnails/iterations:1/real_time, then under the plain one, such as
    // BM_ViewModelPreview/0/real_time. A benchmark that did not run gives 0, and the callers print
    // nothing for it.
    const auto time = [&](const char* name) {
        const auto found = times.find(fmt::format("{}/iterations:1/real_time", name));
        if (found != times.end()) {
            return found->second;
        }
        const auto plain = times.find(fmt::format("{}/real_time", name));
        return plain == times.end() ? 0.0 : plain->second;
    };
    const double scroll = time("BM_ScrollThumbnails");
    if (scroll > 0) {
        // The time covers one pass over the whole list, so 50,000 ms would print as 10 ms a row.
        fmt::print("Scrolling {} rows of 1080 x 1920 frames on {} workers: {:.2f} ms a row (goal: at most 20 ms)\n",
                   ListRows, Workers, scroll / ListRows);
    }
    if (ResidentAtHeld > 0) {
        fmt::print("Resident memory after {} rows {:.0f} MB, after {} rows {:.0f} MB: {:.2f}x (goal: at most 1.3x)\n",
                   HeldRows, ResidentAtHeld, ListRows, ResidentAtEnd, ResidentAtEnd / ResidentAtHeld);
    }
    const double peer = time("BM_PeerHvtoolPreview");
    for (const auto& [name, what] : {std::pair{"BM_ViewModelPreview/0", "a 6000 x 4000 frame"},
                                     std::pair{"BM_ViewModelPreview/1", "a measured 6000 x 4000 frame (2000 stars)"}}) {
        const double preview = time(name);
        if (peer > 0 && preview > 0) {
            fmt::print("The view model's preview of {} takes {:.2f}x the time of hvtool preview "
                       "({:.0f} ms vs {:.0f} ms; goal: at most 1.5x)\n",
                       what, preview / peer, preview, peer);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Making the folder in the setup step writes the frames up front. The benchmarks also fetch it
    // outside their timed loops.
    return halvorn::bench::RunWithQt(
        argc, argv, [] { TheFolder(); }, PrintRatios);
}
