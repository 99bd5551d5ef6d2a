// The deep-sky catalogue: its build from the embedded tables, the target candidates of one frame (the solving
// service runs this once per solved frame) and the annotations of a solved picture.
#include "catalog/ConstellationCatalog.h"
#include "catalog/EmbeddedTables.h"
#include "catalog/SkyAnnotations.h"
#include "catalog/SkyCatalog.h"
#include "sky/PlateSolution.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using namespace halvorn;

constexpr double Degree = std::numbers::pi / 180;

CatalogTables Embedded() {
    return [](std::string_view fileName) { return EmbeddedTable("Catalog." + std::string(fileName)); };
}

// A width x height picture covering fieldWidthDeg, turned 25 degrees, centred in Cygnus (a dense field).
PlateSolution Solved(double fieldWidthDeg, int width, int height) {
    const double scaleArcsec = fieldWidthDeg * 3600 / width;
    const double scale = scaleArcsec / 3600 * Degree;
    const double turn = 25 * Degree;
    return {.RaDeg = 312.5,
            .DecDeg = 44.5,
            .PixelScaleArcsec = scaleArcsec,
            .RotationDeg = 25,
            .FovWidthDeg = fieldWidthDeg,
            .FovHeightDeg = fieldWidthDeg * height / width,
            .Matched = 0,
            .SensorWidth = width,
            .SensorHeight = height,
            .CdXX = -scale * std::cos(turn),
            .CdXY = scale * std::sin(turn),
            .CdYX = scale * std::sin(turn),
            .CdYY = scale * std::cos(turn)};
}

// The first use of the shared catalogue in this process: the build every program pays once.
void SharedFirstUse(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(&SkyCatalog::Shared());
        benchmark::DoNotOptimize(&ConstellationCatalog::Shared());
    }
    state.counters["Objects"] = static_cast<double>(SkyCatalog::Shared().Objects().size());
}
BENCHMARK(SharedFirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);

void BuildCatalog(benchmark::State& state) {
    const CatalogTables tables = Embedded();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SkyCatalog::Build(tables));
    }
}
BENCHMARK(BuildCatalog)->Unit(benchmark::kMillisecond);

// Items are catalogue objects scanned, so the time per item is the cost per object.
void Candidates(benchmark::State& state) {
    const SkyCatalog& catalog = SkyCatalog::Shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalog.Candidates(312.5, 44.5, 1.5, 1.0, 3));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(catalog.Objects().size()));
}
BENCHMARK(Candidates);

void Annotate(benchmark::State& state) {
    const double fieldDeg = static_cast<double>(state.range(0)) / 10;
    const PlateSolution solution = Solved(fieldDeg, 6000, 4000);
    SkyCatalog::Shared();
    ConstellationCatalog::Shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SkyAnnotations::Build(solution));
    }
    state.SetLabel(std::to_string(fieldDeg) + " degree field");
}
BENCHMARK(Annotate)->Arg(15)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
