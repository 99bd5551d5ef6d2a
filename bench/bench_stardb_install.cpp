// Installing a 200 MB star database from its Zstandard file, against the two tools that do part of the same work on
// the same file: `zstd -d` unpacking it and `sha256sum` hashing it. The install also writes the database to the
// disk, opens it (which checks every index stored in it), verifies its checksum and moves it into place.
#include "install/SolverDatabaseStore.h"
#include "sky/HealpixCell.h"
#include "sky/V3.h"
#include "solve/StarDatabaseWriter.h"
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/PeerTool.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace halvorn;

// Generates a random database, has the zstd tool compress it, and times SolverDatabaseStore
// installing that file against the two command-line tools. TheFiles() prepares the input once,
// before either timing loop, and both benchmarks share it. Both report throughput over the
// uncompressed size, so their rates compare directly. At the end main finds the two times by their
// full registered names and prints the ratio.
constexpr std::uint32_t StarCount = 2'500'000;
constexpr std::uint32_t PatternCount = 5'000'000;
constexpr std::int64_t SlotCount = std::int64_t{1} << 23;
constexpr int Depth = 6;

// A database of random stars over the whole sky in one band, random patterns and a half-full hash table: about
// 200 MB in the compact format.
StarDatabaseWriter::Content MakeContent() {
    std::mt19937_64 random(108);
    std::uniform_real_distribution<double> unit(0, 1);
    StarDatabaseWriter::Content content;
    content.Epoch = 2000;
    std::vector<std::pair<std::int64_t, std::uint32_t>> cells;
    for (std::uint32_t i = 0; i < StarCount; ++i) {
        // The arcsine spreads the stars evenly over the sphere, where a uniform declination would
        // crowd the poles. A draw of 0.75 gives asin(0.5) = 30°, and a quarter of the sky does lie
        // north of that.
        const V3 v = V3::FromRaDec(2 * std::numbers::pi * unit(random), std::asin(2 * unit(random) - 1));
        content.Stars.push_back({.X = static_cast<float>(v.X),
                                 .Y = static_cast<float>(v.Y),
                                 .Z = static_cast<float>(v.Z),
                                 .Mag = static_cast<std::int16_t>(600 + 600 * unit(random))});
        cells.emplace_back(HealpixCell::Of(Depth, v), i);
    }
    // Groups the stars by cell, and by star number within a cell; the offsets and the star list
    // below both rely on this order.
    std::sort(cells.begin(), cells.end());
    content.Bands.push_back({.FovDeg = 2,
                             .MaxEdgeRad = 2 * std::numbers::pi / 180,
                             .Depth = Depth,
                             .NumStars = StarCount,
                             .ListOffset = 0,
                             .CellOffsetsOffset = 0});
    std::size_t position = 0;
    // Each entry is the number of stars in lower cells, so the stars of cell c run from entry c up
    // to entry c + 1. Stars in cells 0, 0 and 2 give 0, 2, 2, 3, an empty cell repeating its
    // offset. Depth 6 has 12 x 4^6 = 49,152 cells, and the "<=" adds the closing entry that ends
    // the last one.
    for (std::int64_t cell = 0; cell <= std::int64_t{12} << (2 * Depth); ++cell) {
        while (position < cells.size() && cells[position].first < cell) {
            ++position;
        }
        content.CellOffsets.push_back(static_cast<std::uint32_t>(position));
    }
    for (const auto& [cell, star] : cells) {
        content.StarLists.push_back(star);
    }
    // Both bounds are inclusive, so the upper one must be StarCount - 1 to keep every drawn number
    // a valid star index.
    std::uniform_int_distribution<std::uint32_t> anyStar(0, StarCount - 1);
    for (std::uint32_t i = 0; i < PatternCount; ++i) {
        content.Patterns.push_back({.Stars = {anyStar(random), anyStar(random), anyStar(random), anyStar(random)},
                                    .FineBytes = {10, 20, 30, 40, 250},
                                    .BandIndex = 0,
                                    .LongestEdge = static_cast<std::uint16_t>(anyStar(random))});
    }
    // Slots that the loop below doesn't hit keep this value, which can't be mistaken for a pattern
    // number because those stay below 5,000,000.
    content.Slots.assign(static_cast<std::size_t>(SlotCount), 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < PatternCount; ++i) {
        // The low 32 bits hold the pattern number and the bits above them its low 16 bits: pattern
        // 70,000 is stored with 4,464 above it. Later patterns may overwrite earlier ones, so
        // 5,000,000 writes into 8,388,608 slots fill only about 45% of them.
        content.Slots[random() % content.Slots.size()] = (std::uint64_t{i & 0xFFFF} << 32) | i;
    }
    return content;
}

struct Files {
    bench::BenchFolder Folder{"stardb-install"};
    // Its initialiser uses Folder, so Folder must stay declared before it.
    std::filesystem::path Compressed = Folder / "starsolve.vddb.zst";
    std::int64_t DatabaseBytes = 0;

    Files() {
        const auto plain = Folder / "starsolve.vddb";
        DatabaseBytes = StarDatabaseWriter::Write(MakeContent(), 2, plain);
        bench::RunPeerTool({"zstd", "-q", "-f", "-o", Compressed.string(), plain.string()});
        std::filesystem::remove(plain);
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void BM_InstallFromZst(benchmark::State& state) {
    const Files& files = TheFiles();
    // All iterations install into this one store, so the second and third meet what the install
    // before them left.
    const SolverDatabaseStore store(files.Folder / "store");
    for (auto _ : state) {
        store.InstallFromFile(files.Compressed, "bench", {}, {});
    }
    state.SetBytesProcessed(state.iterations() * files.DatabaseBytes);
}
BENCHMARK(BM_InstallFromZst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ZstdAndSha256sum(benchmark::State& state) {
    const Files& files = TheFiles();
    const std::string unpacked = (files.Folder / "unpacked.vddb").string();
    for (auto _ : state) {
        // The tools run one after the other, so the time is their sum. The -f lets each iteration
        // overwrite the file unpacked by the one before.
        bench::RunPeerTool({"zstd", "-d", "-q", "-f", "-o", unpacked, files.Compressed.string()});
        bench::RunPeerTool({"sha256sum", files.Compressed.string()});
    }
    state.SetBytesProcessed(state.iterations() * files.DatabaseBytes);
}
// The tools are separate processes whose work this process's CPU time would miss, so wall time is
// needed. The fixed count and the clock both become part of the name that main searches for, so
// changing either here means changing it there.
BENCHMARK(BM_ZstdAndSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunAndSummarise(
        argc, argv,
        [] {
            const Files& files = TheFiles();
            fmt::print("database {:.1f} MB, compressed {:.1f} MB\n", files.DatabaseBytes / 1e6,
                       std::filesystem::file_size(files.Compressed) / 1e6);
        },
        [](const halvorn::bench::BenchTimes& times) {
            const auto ours = times.find("BM_InstallFromZst/iterations:3/real_time");
            const auto peer = times.find("BM_ZstdAndSha256sum/iterations:3/real_time");
            if (ours != times.end() && peer != times.end()) {
                fmt::print("install {:.0f} ms, zstd -d + sha256sum {:.0f} ms: {:.2f} times theirs (target: at most "
                           "1.5)\n",
                           ours->second, peer->second, ours->second / peer->second);
            }
        });
}
