// The target planner: TargetPlan::Build of a target shot through broadband and narrowband filters (two runs of the
// night planner plus the lines, the season and the basis), against two runs of SkyPlanner::Nights over the same 366
// nights and site. The two are timed by turns, best of 3, with the plan's cache emptied before each build; the
// ratio is printed: the goal is at most 1.2.
#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "services/FilterColours.h"
#include "services/NightVision.h"
#include "sky/SkyPlanner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTimeZone>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace halvorn;
using namespace std::chrono;

constexpr int Rounds = 3;
constexpr double Goal = 1.2;
constexpr int Frames = 200;
constexpr double LatitudeDeg = 40.7;
constexpr double LongitudeDeg = -74.0;
constexpr double RaDeg = 188.86;
constexpr double DecDeg = 41.12;
// What the plan takes from the frames' altitudes (35° to 54°, ten of each): their tenth percentile.
constexpr double MinAltitudeDeg = 37;

double Milliseconds(steady_clock::duration span) {
    return duration<double, std::milli>(span).count();
}

// A night of M 94 through L and Ha, the site and position in every header.
std::vector<std::unique_ptr<app::FrameRow>> Rows(const app::FrameRowLook& look) {
    std::vector<std::unique_ptr<app::FrameRow>> rows;
    for (int i = 0; i < Frames; ++i) {
        auto result = std::make_shared<FrameResult>();
        result->Path = fmt::format("/night/light_{:04}.fits", i);
        result->ImageType = "Light Frame";
        result->DateObs = fmt::format("2025-03-27T0{}:{:02}:00", 2 + i / 60, i % 60);
        result->Filter = i % 2 == 0 ? "L" : "Ha";
        result->Verdict = "good";
        result->Altitude = 35 + i % 20;
        result->Header["SITELAT"] = fmt::format("{}", LatitudeDeg);
        result->Header["SITELONG"] = fmt::format("{}", LongitudeDeg);
        result->Header["RA"] = fmt::format("{}", RaDeg);
        result->Header["DEC"] = fmt::format("{}", DecDeg);
        rows.push_back(std::make_unique<app::FrameRow>(result, look));
    }
    return rows;
}

void PlanAgainstTwoNightRuns(benchmark::State& state) {
    const app::NightVision night(false);
    const app::FrameRowLook look(night);
    const app::FilterColours colours(night);
    const auto owned = Rows(look);
    std::vector<const app::FrameRow*> rows;
    for (const auto& row : owned) {
        rows.push_back(row.get());
    }
    const auto now = time_point_cast<UtcTicks>(sys_days{2025y / 3 / 27} + 14h);
    const auto narrowband = [](const app::FrameRow& row) { return row.Result().Filter == "Ha"; };
    app::TargetPlan::Cache cache;
    const app::TargetPlan::Context context{.Culture = NumberCulture::Invariant(),
                                           .Colours = colours,
                                           .Zone = QTimeZone("America/New_York"),
                                           .Kept = cache};
    const auto start = SkyPlanner::EveningOf(now, LongitudeDeg);
    std::shared_ptr<app::TargetPlan> plan;
    for (auto _ : state) {
        double bestPlan = 1e300;
        double bestNights = 1e300;
        for (int round = 0; round < Rounds; ++round) {
            auto begun = steady_clock::now();
            for (const MoonTolerance tolerance : {MoonTolerance::Broadband, MoonTolerance::Narrowband}) {
                benchmark::DoNotOptimize(SkyPlanner::Nights(start, app::TargetPlan::PlannedNights + 1, RaDeg, DecDeg,
                                                            LatitudeDeg, LongitudeDeg, MinAltitudeDeg, tolerance, now));
            }
            bestNights = std::min(bestNights, Milliseconds(steady_clock::now() - begun));

            cache = {};
            begun = steady_clock::now();
            plan = app::TargetPlan::Build("M 94", rows, narrowband, now, context);
            bestPlan = std::min(bestPlan, Milliseconds(steady_clock::now() - begun));
        }
        state.SetIterationTime(bestPlan / 1000);
        state.counters["PlanMs"] = bestPlan;
        state.counters["NightsMs"] = bestNights;
        state.counters["Ratio"] = bestPlan / bestNights;
        fmt::print("Plan {:.1f} ms, two night runs {:.1f} ms: {:.2f}x ({} the goal of {:.1f}x)\n", bestPlan,
                   bestNights, bestPlan / bestNights, bestPlan / bestNights <= Goal ? "meets" : "misses", Goal);
    }
    if (plan == nullptr || plan->Lines().size() != 2) {
        state.SkipWithError("the plan was not built with both filter classes");
    }
}

BENCHMARK(PlanAgainstTwoNightRuns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
