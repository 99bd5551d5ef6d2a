// A season of nights for one target: `SkyPlanner::Nights` over 366 evenings, against the same nights planned one by
// one on one thread. The goal: at least 8 times faster on 15 processors.
#include "sky/SkyPlanner.h"
#include "support/BenchTimes.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <tbb/info.h>

#include <chrono>

namespace {

using namespace halvorn;
using namespace std::chrono;

constexpr int Season = 366;
const year_month_day FirstEvening = year(2025) / 1 / 1;

// M42 from a site at 35 degrees north, 110 west, above 30 degrees, with broadband filters.
constexpr double RaDeg = 83.82;
constexpr double DecDeg = -5.39;
constexpr double LatitudeDeg = 35;
constexpr double LongitudeDeg = -110;
constexpr double MinAltitudeDeg = 30;

void Nights(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SkyPlanner::Nights(FirstEvening, Season, RaDeg, DecDeg, LatitudeDeg, LongitudeDeg,
                                                    MinAltitudeDeg, MoonTolerance::Broadband));
    }
    state.SetItemsProcessed(state.iterations() * Season);
}

void NightsOneByOne(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < Season; ++i) {
            benchmark::DoNotOptimize(SkyPlanner::Night(year_month_day(sys_days(FirstEvening) + days(i)), RaDeg, DecDeg,
                                                       LatitudeDeg, LongitudeDeg, MinAltitudeDeg,
                                                       MoonTolerance::Broadband));
        }
    }
    state.SetItemsProcessed(state.iterations() * Season);
}

BENCHMARK(Nights)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NightsOneByOne)->UseRealTime()->Unit(benchmark::kMillisecond);

void PrintRatio(const halvorn::bench::BenchTimes& times) {
    const auto parallel = times.find("Nights/real_time");
    const auto single = times.find("NightsOneByOne/real_time");
    if (parallel != times.end() && single != times.end()) {
        fmt::print("Nights is {:.1f} times faster than the same nights one by one on one thread, on {} processors "
                   "(goal: at least 8 on 15)\n",
                   single->second / parallel->second, tbb::info::default_concurrency());
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunAndSummarise(
        argc, argv, [] {}, PrintRatio);
}
