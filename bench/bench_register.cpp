// Star registration as the stacker runs it: one reference of 1,000 stars indexed once, then frames of the same
// field turned by any angle, shifted up to 300 px, with 10 % of the stars lost and 5 % false ones added. Prints the
// median time of one registration against the 20 ms goal, and how many frames registered.
#include "support/BenchTimes.h"
#include "support/RegistrationStars.h"

#include "registration/StarRegistration.h"
#include "stackrecords/StackOptions.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

using namespace halvorn;

constexpr int FieldWidth = 6000;
constexpr int FieldHeight = 4000;
constexpr int StarCount = 1000;
constexpr int FrameCount = 32;
constexpr double MaxShiftPx = 300;
constexpr double GoalMs = 20;

struct Night {
    std::vector<Star> Reference = testing::RandomReferenceStars(StarCount, FieldWidth, FieldHeight, 17);
    std::vector<std::vector<Star>> Frames;
    StarRegistration Registration{Reference, StarRegistration::StandardQuadStars, StarRegistration::StandardMaxStars};

    Night() {
        std::mt19937_64 random(23);
        std::uniform_real_distribution<double> angle(-180, 180);
        std::uniform_real_distribution<double> shift(-MaxShiftPx, MaxShiftPx);
        for (int i = 0; i < FrameCount; ++i) {
            Frames.push_back(testing::FrameStarsOf(
                Reference, {.ReferenceToFrame = testing::Turn(angle(random), 1, shift(random), shift(random)),
                            .LostShare = 0.1,
                            .FalseShare = 0.05,
                            .FluxJitter = 0.1,
                            .PositionJitter = 0.1,
                            .Seed = static_cast<std::uint64_t>(100 + i)}));
        }
        // The wider indexes are built on first need; a stack pays for them once, not per frame.
        for (const auto& frame : Frames) {
            Register(frame);
        }
    }

    std::optional<RegistrationResult> Register(const std::vector<Star>& frame) {
        const StackOptions options;
        return Registration.Register(frame, options.MinScale, options.MaxScale, options.MinMatches,
                                     StarRegistration::StackerTolerancePx);
    }
};

Night& TheNight() {
    static Night night;
    return night;
}

void RegisterFrame(benchmark::State& state) {
    Night& night = TheNight();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(night.Register(night.Frames[next]));
        next = (next + 1) % night.Frames.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BuildReferenceIndex(benchmark::State& state) {
    const Night& night = TheNight();
    for (auto _ : state) {
        StarRegistration registration(night.Reference, StarRegistration::StandardQuadStars,
                                      StarRegistration::StandardMaxStars);
        benchmark::DoNotOptimize(registration.ReferenceStars());
    }
}

BENCHMARK(RegisterFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildReferenceIndex)->Unit(benchmark::kMillisecond);

// Each frame registered on its own, a few times over, for the median and the count that registered.
void Summarise(const bench::BenchTimes&) {
    constexpr int rounds = 5;
    Night& night = TheNight();
    std::vector<double> timesMs;
    int registered = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& frame : night.Frames) {
            const auto start = std::chrono::steady_clock::now();
            const auto result = night.Register(frame);
            timesMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            registered += round == 0 && result ? 1 : 0;
        }
    }
    std::sort(timesMs.begin(), timesMs.end());
    fmt::print("registered {} of {} frames; median {:.3f} ms per registration (goal at most {} ms, the reference "
               "indexed once)\n",
               registered, night.Frames.size(), timesMs[timesMs.size() / 2], GoalMs);
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndSummarise(
        argc, argv, [] { TheNight(); }, Summarise);
}
