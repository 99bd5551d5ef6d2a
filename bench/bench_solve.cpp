// Blind plate solving on a generated sky: the solver's star extraction on a 6000 x 4000 16-bit frame, a solve of
// the star list of a 1200 x 900 picture (5"/px), and the worst case, a star list that no sky gives, which tries
// every pattern (the 2 s time budget per solve must hold it).
#include "support/BenchFolder.h"
#include "solve/PlateSolver.h"
#include "solve/SolverExtractor.h"
#include "solve/StarDatabase.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/SyntheticFrame.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace halvorn;

constexpr int FrameWidth = 6000;
constexpr int FrameHeight = 4000;
constexpr int PictureWidth = 1200;
constexpr int PictureHeight = 900;
// Centres run in equal steps from (148.5, 33.5) for picture 0 to (151.3, 35.95) for picture 7. At
// 5"/px a picture spans about 1.7 x 1.25 degrees, so even its corners stay well inside the 5
// degree sky; a larger count or step must keep that true.
constexpr int PictureCount = 8;

// A sky of 20,000 stars within 5 degrees of (150, 35), its database in a temporary folder removed at exit, and
// star lists of pictures of it.
struct Sky {
    // Declared first because members are destroyed in reverse order: the database is let go before
    // the folder that holds its file is removed.
    bench::BenchFolder Folder{"solve"};
    std::shared_ptr<const StarDatabase> Database;
    std::vector<std::vector<SolveStar>> Pictures;
    // Random positions unrelated to the catalogue, so no pattern among them has a true match.
    std::vector<SolveStar> Nowhere;

    Sky() {
        const auto catalogue =
            testing::RandomSkyRegion({.RaDeg = 150, .DecDeg = 35, .RadiusDeg = 5, .Count = 20000, .Seed = 42});
        // Build has to finish writing the file before Open reads the same path.
        StarDatabaseBuilder::Build(catalogue, {}, Folder / "sky.vddb");
        Database = StarDatabase::Open(Folder / "sky.vddb");
        for (int i = 0; i < PictureCount; ++i) {
            // Each picture differs in place, in angle (steps of 45 degrees) and, by turns, in the
            // flag, so the average solve time doesn't hang on one orientation.
            const Wcs wcs = testing::PictureWcs(148.5 + 0.4 * i, 33.5 + 0.35 * i, 5, 45.0 * i, i % 2 == 1, PictureWidth,
                                                PictureHeight);
            Pictures.push_back(testing::PictureStars(catalogue, wcs, {.Seed = static_cast<std::uint64_t>(i)}));
        }
        Nowhere = testing::RandomPictureStars(150, PictureWidth, PictureHeight, 99);
    }
};

// Built on the first call, so a run filtered to Extract never pays for it. The solving benchmarks
// call it ahead of their timed loops.
const Sky& TheSky() {
    static const Sky sky;
    return sky;
}

std::vector<std::uint16_t> MakeFrame() {
    testing::SyntheticFrameSettings settings{.Width = FrameWidth,
                                             .Height = FrameHeight,
                                             .Seed = 2024,
                                             .SkyLevel = 1200,
                                             .SkyGradientX = 0.04,
                                             .ReadNoise = 12,
                                             .ClipLevel = 65535,
                                             .RoundToIntegers = true};
    settings.Stars = testing::RandomStarField({.Count = 3000,
                                               .Width = FrameWidth,
                                               .Height = FrameHeight,
                                               .Margin = 8,
                                               .MinFlux = 3000,
                                               .MaxFlux = 3e6,
                                               .Fwhm = 3.5,
                                               .Seed = 2024});
    const FitsImage image = testing::MakeSyntheticFrame(settings).Image;
    std::vector<std::uint16_t> pixels;
    pixels.reserve(image.Data.size());
    for (const float sample : image.Data) {
        // Clamped first, because converting a float outside the 16-bit range to an integer is
        // undefined behaviour.
        pixels.push_back(static_cast<std::uint16_t>(std::clamp(sample, 0.0f, 65535.0f)));
    }
    return pixels;
}

void Extract(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the frame is generated once, outside the timed loop.
    static const std::vector<std::uint16_t> frame = MakeFrame();
    std::size_t found = 0;
    for (auto _ : state) {
        const auto stars = SolverExtractor::Extract(frame, FrameWidth, FrameHeight, 200, 5, 64);
        // An extraction without a result counts as 0 stars.
        found = stars ? stars->ByFlux.size() : 0;
        benchmark::DoNotOptimize(stars);
    }
    state.counters["stars"] = static_cast<double>(found);
    // Items are pixels, 24 million an iteration, so the reported rate reads as pixels per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FrameWidth * FrameHeight);
}

void SolvePicture(benchmark::State& state) {
    const Sky& sky = TheSky();
    const PlateSolver solver(sky.Database, {});
    std::size_t next = 0;
    int solved = 0;
    for (auto _ : state) {
        const auto solution = solver.Solve(sky.Pictures[next], PictureWidth, PictureHeight);
        solved += solution.has_value();
        // Takes the pictures in turn, starting again after the last.
        next = (next + 1) % sky.Pictures.size();
    }
    // Share of solves that succeeded: with one of the 8 pictures failing, 16 iterations give 14 /
    // 16 = 0.875.
    state.counters["solvedShare"] = static_cast<double>(solved) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void TryEveryPattern(benchmark::State& state) {
    const Sky& sky = TheSky();
    // 1e9 ms is more than 11 days, so the budget can't end the search early and the time measured
    // is that of the whole search.
    const PlateSolver solver(sky.Database, {.TimeBudgetMs = 1e9});
    int tried = 0;
    for (auto _ : state) {
        tried = solver.TrySolve(sky.Nowhere, PictureWidth, PictureHeight).PatternsTried;
    }
    state.counters["patterns"] = tried;
    // Items are patterns, which gives patterns per second. The last count stands for all
    // iterations, as each one solves the same list.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * tried);
}

BENCHMARK(Extract)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SolvePicture)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TryEveryPattern)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
