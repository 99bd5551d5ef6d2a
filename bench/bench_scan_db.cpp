// Storing and reloading the scan database's measurement rows: 20,000 measured frames with 300 stars each (a
// night's worth of short subs), written through the one background writer and loaded back with their stars; the
// counters "rows/s" give the speed of each. Then a folder of 500 generated 1024 x 768 frames scanned as the program
// scans it (the database first, reading and measuring only what it misses): the first scan measures every frame,
// the second finds every frame stored. The goal: the second scan takes under 2 % of the first one's time. The second
// scan is timed once more as the window and hvtool run it, with the listing's upkeep and the targets named.
#include "common/NumberCulture.h"
#include "stores/FileIdentity.h"
#include "stores/ScanCache.h"
#include "stores/ScanLookup.h"
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/BusyLights.h"
#include "workflow/FolderScan.h"
#include "workflow/FrameFiles.h"
#include "workflow/FrameScan.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <utility>

namespace {

namespace fs = std::filesystem;
using halvorn::FrameResult;
using halvorn::Star;
using halvorn::app::FileIdentity;
using halvorn::app::ScanCache;

constexpr int FrameCount = 20'000;

// Frames are tiny files: the store needs their identity, never their pixels.
struct Night {
    halvorn::bench::BenchFolder Folder{"scan-db"};
    std::vector<FrameResult> Records;
    std::vector<FileIdentity> Identities;

    Night() {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> position(0, 6000);
        for (int i = 0; i < FrameCount; ++i) {
            FrameResult record;
            record.Path = (Folder / fmt::format("Light_{:05}.fits", i)).string();
            std::ofstream(record.Path) << i;
            record.Measured = true;
            record.NStars = 300;
            record.MedianFwhm = 2.87;
            record.PsfFwhm = 2.91;
            record.PixelScale = 0.7612;
            record.Width = 6248;
            record.Height = 4176;
            record.ImageType = "Light";
            record.DateObs = fmt::format("2024-10-01T22:{:02}:{:02}", i / 60 % 60, i % 60);
            record.Header.insert_or_assign("DATE-OBS", *record.DateObs);
            record.Header.insert_or_assign("INSTRUME", "ZWO ASI2600MM Pro");
            record.Header.insert_or_assign("OBJECT", "M 31");
            for (int s = 0; s < 300; ++s)
                record.Stars.push_back(
                    Star{.X = position(random), .Y = position(random), .Flux = 1e5 - s, .Fwhm = 2.9, .WEllip = 0.1});
            record.Field = halvorn::FieldShape{};
            Identities.push_back(*FileIdentity::Of(record.Path));
            Records.push_back(std::move(record));
        }
    }
};

Night& TheNight() {
    static Night night;
    return night;
}

// A new, empty database in the night's folder.
std::unique_ptr<ScanCache> EmptyDatabase(const Night& night) {
    fs::remove_all(night.Folder / "db");
    return ScanCache::TryOpen(night.Folder / "db" / "scans.db");
}

// Stores every record of the night and waits until the writer has them all.
void StoreAll(const Night& night, ScanCache& cache) {
    for (int i = 0; i < FrameCount; ++i)
        cache.Put(night.Records[i], false, night.Identities[i]);
    cache.Flush();
}

void BM_StoreRows(benchmark::State& state) {
    auto& night = TheNight();
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = EmptyDatabase(night);
        state.ResumeTiming();
        StoreAll(night, *cache);
        state.PauseTiming();
        if (cache->Stats().Rows != FrameCount)
            state.SkipWithError("not every row was stored");
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(FrameCount) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReloadRows(benchmark::State& state) {
    auto& night = TheNight();
    auto cache = EmptyDatabase(night);
    StoreAll(night, *cache);
    for (auto _ : state) {
        const auto records = cache->LoadAllStored({}, false);
        if (records.size() != FrameCount)
            state.SkipWithError("not every row was loaded");
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(FrameCount) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReloadRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LookUpRows(benchmark::State& state) {
    auto& night = TheNight();
    auto cache = EmptyDatabase(night);
    StoreAll(night, *cache);
    for (auto _ : state) {
        for (const auto& record : night.Records) {
            if (!cache->TryGet(record.Path, true, false))
                state.SkipWithError("a stored frame was missed");
        }
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(FrameCount) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LookUpRows)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int FolderFrames = 500;
constexpr int DistinctFrames = 8; // generated skies; the other frames are copies of them under their own names

// A night's folder of frame files, made once per run.
struct Folder {
    halvorn::bench::BenchFolder Root{"scan-folder"};
    fs::path Frames = Root / "lights";

    Folder() { halvorn::bench::WriteBusyLights(Frames, FolderFrames, DistinctFrames); }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// One scan of the folder as the program runs it (FrameScan): every frame taken from the database, or read, measured
// and its record queued with the file's state taken before the read; the scan ends when the writer has stored
// what was queued.
halvorn::FrameScan::Result ScanFolder(ScanCache& cache, const fs::path& folder) {
    const halvorn::FrameScan scan([&cache](const fs::path& path) { return halvorn::app::LookUpForScan(cache, path, true); },
                                  halvorn::NumberCulture::Invariant());
    auto result = scan.Run({.Inputs = {folder}}, {}, {});
    cache.Flush();
    return result;
}

void BM_FirstScan(benchmark::State& state) {
    auto& folder = TheFolder();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder.Root / "db");
        auto cache = ScanCache::TryOpen(folder.Root / "db" / "scans.db");
        state.ResumeTiming();
        if (ScanFolder(*cache, folder.Frames).Measured != FolderFrames)
            state.SkipWithError("a frame was not measured");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FolderFrames);
}
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SecondScan(benchmark::State& state) {
    auto& folder = TheFolder();
    fs::remove_all(folder.Root / "db");
    auto cache = ScanCache::TryOpen(folder.Root / "db" / "scans.db");
    ScanFolder(*cache, folder.Frames);
    for (auto _ : state) {
        if (ScanFolder(*cache, folder.Frames).Stored != FolderFrames)
            state.SkipWithError("a stored frame was measured again");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FolderFrames);
}
BENCHMARK(BM_SecondScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The second scan as the window and hvtool run it (FolderScan): the listing with the database's upkeep, the
// stored frames looked up a thousand at a time, and every light frame named after its target.
void BM_SecondFolderScan(benchmark::State& state) {
    auto& folder = TheFolder();
    fs::remove_all(folder.Root / "db");
    auto cache = ScanCache::TryOpen(folder.Root / "db" / "scans.db");
    ScanFolder(*cache, folder.Frames);
    halvorn::app::ScanCacheRecords records(*cache);
    for (auto _ : state) {
        const auto listing =
            halvorn::FolderScan::List(halvorn::FrameFiles(true), {.Folders = {folder.Frames}}, &records, {});
        const auto result = halvorn::FolderScan::Scan({.Inputs = listing.Files.Frames}, &records, false,
                                                      halvorn::NumberCulture::Invariant(), {}, {});
        if (result.Stored != FolderFrames)
            state.SkipWithError("a stored frame was measured again");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FolderFrames);
}
BENCHMARK(BM_SecondFolderScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatio(const halvorn::bench::BenchTimes& times) {
    const auto first = times.find("BM_FirstScan/real_time");
    const auto second = times.find("BM_SecondScan/real_time");
    if (first != times.end() && second != times.end()) {
        fmt::print("The second scan of {} frames takes {:.2f} % of the first scan's time (goal: under 2 %)\n",
                   FolderFrames, 100 * second->second / first->second);
    }
    const auto folderScan = times.find("BM_SecondFolderScan/real_time");
    if (first != times.end() && folderScan != times.end()) {
        fmt::print("As the window and hvtool run it, the second scan takes {:.2f} % of the first scan's time\n",
                   100 * folderScan->second / first->second);
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunAndSummarise(
        argc, argv, [] {}, PrintRatio);
}
