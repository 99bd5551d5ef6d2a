// Storing and reloading the scan database's measurement rows: 20,000 measured frames with 300 stars each (a
// night's worth of short subs), written through the one background writer and loaded back with their stars.
#include "stores/FileIdentity.h"
#include "stores/ScanCache.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using halvorn::FrameResult;
using halvorn::Star;
using halvorn::app::FileIdentity;
using halvorn::app::ScanCache;

constexpr int FrameCount = 20'000;

// Frames are tiny files: the store needs their identity, never their pixels.
struct Night {
    fs::path Folder;
    std::vector<FrameResult> Records;
    std::vector<FileIdentity> Identities;

    Night() {
        Folder = fs::temp_directory_path() / fmt::format("veldrin-bench-scan-db-{}", ::getpid());
        fs::create_directories(Folder);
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
    ~Night() { fs::remove_all(Folder); }
};

Night& TheNight() {
    static Night night;
    return night;
}

void BM_StoreRows(benchmark::State& state) {
    auto& night = TheNight();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(night.Folder / "db");
        auto cache = ScanCache::TryOpen(night.Folder / "db" / "scans.db");
        state.ResumeTiming();
        for (int i = 0; i < FrameCount; ++i)
            cache->Put(night.Records[i], false, night.Identities[i]);
        cache->Flush();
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
    fs::remove_all(night.Folder / "db");
    auto cache = ScanCache::TryOpen(night.Folder / "db" / "scans.db");
    for (int i = 0; i < FrameCount; ++i)
        cache->Put(night.Records[i], false, night.Identities[i]);
    cache->Flush();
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
    fs::remove_all(night.Folder / "db");
    auto cache = ScanCache::TryOpen(night.Folder / "db" / "scans.db");
    for (int i = 0; i < FrameCount; ++i)
        cache->Put(night.Records[i], false, night.Identities[i]);
    cache->Flush();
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

} // namespace

BENCHMARK_MAIN();
