// The star database on a generated whole-sky catalogue of 300,000 stars (about the density of a catalogue to
// magnitude 10): building it (in parallel, written to a file), opening it (which checks every index stored in it),
// and the two lookups the plate solver makes thousands of times per picture, the cone search and the pattern
// candidates of a shape.
#include "solve/Pattern.h"
#include "solve/StarDatabase.h"
#include "solve/StarDatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace halvorn;

constexpr int StarCount = 300000;
constexpr double Degree = std::numbers::pi / 180;

const std::vector<CatalogueStar>& Catalogue() {
    static const std::vector<CatalogueStar> stars = [] {
        std::mt19937 random(2024);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<CatalogueStar> list;
        for (int i = 0; i < StarCount; ++i) {
            list.push_back({360 * unit(random), std::asin(2 * unit(random) - 1) / Degree,
                            10.5 + std::log(unit(random) + 1e-12) / 0.9});
        }
        return list;
    }();
    return stars;
}

// The database built once per run, in a temporary folder removed at exit.
struct BuiltDatabase {
    std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("halvorn-bench-stardb-" + std::to_string(getpid()));
    std::filesystem::path File = Folder / "bench.vddb";

    BuiltDatabase() {
        std::filesystem::create_directories(Folder);
        StarDatabaseBuilder::Build(Catalogue(), {}, File);
    }
    ~BuiltDatabase() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

const BuiltDatabase& Built() {
    static const BuiltDatabase built;
    return built;
}

void BM_Build(benchmark::State& state) {
    const std::vector<CatalogueStar>& stars = Catalogue();
    const std::filesystem::path file = Built().Folder / "again.vddb";
    for (auto _ : state) {
        const StarDatabaseBuilder::Summary summary = StarDatabaseBuilder::Build(stars, {}, file);
        benchmark::DoNotOptimize(summary.PatternCount);
    }
    state.SetItemsProcessed(state.iterations() * StarCount);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Open(benchmark::State& state) {
    const std::filesystem::path file = Built().File;
    for (auto _ : state) {
        const auto database = StarDatabase::Open(file);
        benchmark::DoNotOptimize(database->PatternCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();

// A one-degree cone in band 0, the dense list that the solver's verification and refinement search.
void BM_StarsInCone(benchmark::State& state) {
    const auto database = StarDatabase::Open(Built().File);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<V3> centres;
    for (int i = 0; i < 256; ++i) {
        centres.push_back(V3::FromRaDec(2 * std::numbers::pi * unit(random), std::asin(2 * unit(random) - 1)));
    }
    std::vector<std::uint32_t> found;
    size_t next = 0;
    for (auto _ : state) {
        found.clear();
        database->StarsInCone(0, centres[next++ % centres.size()], 1.0 * Degree, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StarsInCone)->Unit(benchmark::kMicrosecond);

// The candidates of the shapes of stored patterns, each record read as the solver reads it.
void BM_Candidates(benchmark::State& state) {
    const auto database = StarDatabase::Open(Built().File);
    std::vector<std::uint64_t> hashes;
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(database->PatternCount()); n += 997) {
        const StarDatabase::PatternRecord record = database->Pattern(n);
        std::array<double, Pattern::RatioCount> ratios{};
        for (int i = 0; i < Pattern::RatioCount; ++i) {
            ratios[i] = record.Fine(i) / 255.0;
        }
        hashes.push_back(Pattern::HashBins(Pattern::BinsOf(ratios)));
    }
    std::vector<std::uint32_t> found;
    size_t next = 0;
    for (auto _ : state) {
        found.clear();
        database->Candidates(hashes[next++ % hashes.size()], found);
        for (const std::uint32_t n : found) {
            benchmark::DoNotOptimize(database->Pattern(n));
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Candidates)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
