// Frame rows of the main window: building 10,000 rows from measured records, refreshing them after a verdict pass
// that changed nothing (the peer: building them), and night vision's picture map of a 6000 x 4000 picture (the
// peer: a plain copy of its bytes). The ratios are printed at the end.
#include "support/BenchTimes.h"
#include "support/SmallLight.h"

#include "common/NumberCulture.h"
#include "grading/ScreeningThresholds.h"
#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "workflow/FrameScan.h"

#include "support/BenchFolder.h"

#include <QCoreApplication>

#include <fmt/format.h>

#include <memory>
#include <vector>

namespace {

using namespace halvorn;

// Times building and refreshing frame rows, and mapping a large picture for night vision next to
// copying it. The records and the picture are function statics, made once and then only read, so
// all benchmarks work on the same data. The closing step looks up the measured times by benchmark
// name and prints each one as a share of its peer's.
constexpr int RowCount = 10000;
constexpr int PictureWidth = 6000;
constexpr int PictureHeight = 4000;

// One measured light frame, copied under 10,000 names with their own times and verdicts.
const std::vector<FrameResult>& TheRecords() {
    static const std::vector<FrameResult> records = [] {
        const bench::BenchFolder folder("rows");
        const auto path = folder / "Light_M31_300.0s_Bin1_0001.fits";
        // The file is written and measured once; the copies below differ only in the fields set in
        // the loop, and their paths name no file made here.
        testing::WriteSmallLight(path, 7);
        const FrameResult measured =
            FrameScan::MeasureFrame(path, ScreeningThresholds{}.ToRuleSettings(), NumberCulture::Invariant());
        std::vector<FrameResult> copies;
        copies.reserve(RowCount);
        for (int i = 0; i < RowCount; ++i) {
            FrameResult copy = measured;
            copy.Path = fmt::format("/night/2024-09-01 M31/Lights/Light_M31_300.0s_Bin1_{:04}.fits", i);
            copy.Object.reset();
            // One second apart from 20:00:00. The last, i = 9999, is 2 h 46 min 39 s later and
            // gives 22:46:39, so the night never passes midnight and the date can stay fixed.
            copy.DateObs = fmt::format("2024-09-01T{:02}:{:02}:{:02}", 20 + i / 3600 % 4, i / 60 % 60, i % 60);
            copy.Filter = i % 2 == 0 ? "Ha" : "OIII";
            copy.ExpTime = "300";
            // Every fifth record is bad, 2,000 of the 10,000, and those get two reasons each.
            copy.Verdict = i % 5 == 0 ? "bad" : "good";
            if (i % 5 == 0) {
                copy.Reasons = {"trailed stars (23% longer than wide)", "bright sky (1.8×)"};
            }
            copies.push_back(std::move(copy));
        }
        return copies;
    }();
    return records;
}

// Gives each row its own copy of a record, so the shared records stay untouched, and refreshes it
// once. Copying the records is therefore part of the build time.
std::vector<std::unique_ptr<app::FrameRow>> Build(const app::FrameRowLook& look) {
    std::vector<std::unique_ptr<app::FrameRow>> rows;
    rows.reserve(RowCount);
    for (const auto& record : TheRecords()) {
        rows.push_back(std::make_unique<app::FrameRow>(std::make_shared<FrameResult>(record), look));
        rows.back()->Refresh();
    }
    return rows;
}

void BuildRows(benchmark::State& state) {
    const app::NightVision night(false);
    const app::FrameRowLook look(night);
    for (auto _ : state) {
        // The rows are destroyed at the end of each pass, so the measured time includes freeing
        // them.
        auto rows = Build(look);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * RowCount);
}

void RefreshUnchangedRows(benchmark::State& state) {
    const app::NightVision night(false);
    const app::FrameRowLook look(night);
    // Build has already refreshed every row, and nothing changes the records afterwards, so even
    // the first timed pass meets unchanged rows.
    const auto rows = Build(look);
    for (auto _ : state) {
        for (const auto& row : rows) {
            row->Refresh();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * RowCount);
}

// Fills 96,000,000 bytes (four per pixel) from a small generator with a fixed start, so each run
// maps the same picture.
const app::NightVision::Bgra& ThePicture() {
    static const app::NightVision::Bgra picture = [] {
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t{PictureWidth} * PictureHeight * 4);
        std::uint32_t state = 12345;
        for (auto& byte : *bytes) {
            state = state * 1664525U + 1013904223U;
            // Takes the top eight bits, because the low bits of such a generator repeat after
            // short cycles. The unsigned arithmetic wraps at 32 bits by definition.
            byte = static_cast<std::uint8_t>(state >> 24);
        }
        return app::NightVision::Bgra(std::move(bytes));
    }();
    return picture;
}

void MapBgra(benchmark::State& state) {
    // Built with true here, while the row benchmarks pass false.
    const app::NightVision night(true);
    for (auto _ : state) {
        auto mapped = night.MapBgra(ThePicture());
        benchmark::DoNotOptimize(mapped->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(ThePicture()->size()));
}

void CopyBgra(benchmark::State& state) {
    for (auto _ : state) {
        // Allocates a new buffer for each copy, so the peer's time holds the allocation as well as
        // the byte copy.
        auto copy = std::make_shared<std::vector<std::uint8_t>>(*ThePicture());
        benchmark::DoNotOptimize(copy->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(ThePicture()->size()));
}

BENCHMARK(BuildRows)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshUnchangedRows)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MapBgra)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CopyBgra)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints our time over the peer's: 2 ms against 40 ms gives 0.050. If a filter left out either
// benchmark, its line is skipped. The names must match the registered functions, with the
// "/real_time" that UseRealTime adds.
void PrintRatios(const bench::BenchTimes& times) {
    const auto ratio = [&](const char* ours, const char* peer, const char* what) {
        const auto mine = times.find(fmt::format("{}/real_time", ours));
        const auto theirs = times.find(fmt::format("{}/real_time", peer));
        if (mine != times.end() && theirs != times.end()) {
            fmt::print("{}: {:.3f} of {}'s time\n", what, mine->second / theirs->second, peer);
        }
    };
    ratio("RefreshUnchangedRows", "BuildRows", "Refreshing unchanged rows");
    ratio("MapBgra", "CopyBgra", "Night map of 6000 x 4000");
}

} // namespace

// Making the records and the picture in the setup step keeps their cost out of the first timed
// pass.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return halvorn::bench::RunAndSummarise(
        argc, argv,
        [] {
            TheRecords();
            ThePicture();
        },
        PrintRatios);
}
