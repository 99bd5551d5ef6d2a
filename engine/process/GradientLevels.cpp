/*
 * Finds the sky level of a plane from its background model and takes the model out of the pixels.
 * The level is the median of the model's values at the darker pixels, found for one plane alone or
 * for three planes on the same pixels. Apply brings the plane to the common level if there is one,
 * else to its own, by subtracting or dividing, and TargetLevel repeats that choice for reporting.
 * Blank samples take no part in the statistics and pass through unchanged.
 */
#include "process/GradientLevels.h"

#include "common/NanOrder.h"
#include "common/OperationErrors.h"
#include "process/GradientTiles.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvorn::GradientFit {

namespace {

constexpr std::size_t LevelSamples = 100000;
constexpr std::size_t FloorSamples = 200000;
constexpr std::size_t DarkRankDivisor = 40;
constexpr std::size_t DarkShareDivisor = 4;
constexpr std::size_t DarkSamplesMin = 16;
constexpr std::size_t FloorStatisticsMin = 64;
constexpr double LowRank = 0.01;
constexpr double FifthRank = 0.05;
constexpr double QuartileRank = 0.25;
constexpr double QuartilesPerSigma = 1.35;
constexpr double FloorSigmas = 4;
constexpr double NoiseMin = 1e-6;
constexpr double FloorShareOfTarget = 1e-5;
constexpr double DivisorShareOfLevel = 0.001;
constexpr std::size_t ApplyBlock = 65536;

// Reads between one and two times the wanted number of samples on a large plane: 24,000,000 at
// 100,000 wanted gives a step of 240, while 199,999 still gives 1.
std::size_t StepOf(std::size_t count, std::size_t samples) {
    return std::max<std::size_t>(1, count / samples);
}

// Sorts (rank key, model values) pairs by their key and gives the ranks of the darker ones the levels are taken
// from: from the 2.5 % rank on, a quarter of the samples (at least 16), ending at the last.
template <typename Pair> std::vector<std::size_t> DarkRanks(std::vector<Pair>& pairs) {
    // Stable, so that pixels of equal brightness keep their order and the chosen ranks never depend on the sort.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return NanOrder::Less(a.first, b.first); });
    const std::size_t count = pairs.size();
    // At least the darkest pair is left out, so one dead pixel does not count. Of 100,000 pairs
    // the ranks 2,500 to 27,499 are used.
    const std::size_t first = std::max<std::size_t>(1, count / DarkRankDivisor);
    const std::size_t last = std::min(count, first + std::max(DarkSamplesMin, count / DarkShareDivisor));
    std::vector<std::size_t> ranks;
    for (std::size_t i = first; i < last; ++i) {
        ranks.push_back(i);
    }
    return ranks;
}

// Takes its own copy, as nth_element reorders the values. An even count gives the upper of the two
// middle values, and an empty list gives 0.
double MiddleOf(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end(), NanOrder{});
    return *middle;
}

} // namespace

// The pixels only choose the places; the level is read from the model there, so pixel noise does
// not enter it directly. A plane without data gives 0.
double DarkSurfaceLevel(std::span<const float> plane, std::span<const float> model) {
    const std::size_t step = StepOf(plane.size(), LevelSamples);
    std::vector<std::pair<float, float>> pairs;
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (IsData(plane[i])) {
            pairs.emplace_back(plane[i], model[i]);
        }
    }
    if (pairs.empty()) {
        return 0;
    }
    std::vector<double> darkModel;
    for (const std::size_t rank : DarkRanks(pairs)) {
        darkModel.push_back(pairs[rank].second);
    }
    return MiddleOf(std::move(darkModel));
}

std::array<double, 3> JointDarkSurfaceLevels(std::span<const std::span<const float>> planes,
                                             std::span<const std::span<const float>> models) {
    const std::size_t count = planes[0].size();
    const std::size_t step = StepOf(count, LevelSamples);
    std::vector<std::pair<float, std::array<float, 3>>> pairs;
    for (std::size_t i = 0; i < count; i += step) {
        if (IsData(planes[0][i]) && IsData(planes[1][i]) && IsData(planes[2][i])) {
            // Ranking by the brightest channel means a pixel counts as dark only when all three
            // channels are dark.
            pairs.emplace_back(std::max({planes[0][i], planes[1][i], planes[2][i]}),
                               std::array{models[0][i], models[1][i], models[2][i]});
        }
    }
    // With no sampled pixel holding data in all three planes, each plane is measured by itself.
    if (pairs.empty()) {
        return {DarkSurfaceLevel(planes[0], models[0]), DarkSurfaceLevel(planes[1], models[1]),
                DarkSurfaceLevel(planes[2], models[2])};
    }
    // The same ranks serve all three channels, so their levels belong to the same places and can
    // be compared.
    const std::vector<std::size_t> ranks = DarkRanks(pairs);
    std::array<double, 3> levels{};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        std::vector<double> darkModel;
        for (const std::size_t rank : ranks) {
            darkModel.push_back(pairs[rank].second[channel]);
        }
        levels[channel] = MiddleOf(std::move(darkModel));
    }
    return levels;
}

double TargetLevel(std::span<const float> plane, std::span<const float> model, std::optional<double> common,
                   std::optional<double> own) {
    if (common) {
        return *common;
    }
    // An own level that is absent or not positive is measured again from the plane and its model.
    return own && *own > 0 ? *own : DarkSurfaceLevel(plane, model);
}

std::vector<float> Apply(std::span<const float> plane, std::span<const float> model, bool divide,
                         std::optional<double> common, std::optional<double> own) {
    const std::size_t step = StepOf(plane.size(), FloorSamples);
    std::vector<float> samples;
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (IsData(plane[i])) {
            samples.push_back(plane[i]);
        }
    }
    // Starting from a copy is what passes blank samples through: the loop below simply skips them.
    std::vector<float> result(plane.begin(), plane.end());
    if (samples.empty()) {
        return result;
    }
    const double ownLevel = own && *own > 0 ? *own : DarkSurfaceLevel(plane, model);
    const double target = common ? *common : ownLevel;
    // A level at or below zero would give a useless divisor limit and could turn the signs of the
    // result.
    if (divide && ownLevel <= 0) {
        throw InvalidOperation("The sky is at or below zero, so the gradient cannot be divided out: subtract it "
                               "instead.");
    }
    double floor = 0;
    // With fewer than 64 samples the floor stays 0. Dividing does not use it.
    if (!divide && samples.size() >= FloorStatisticsMin) {
        std::sort(samples.begin(), samples.end(), NanOrder{});
        const auto at = [&](double rank) {
            return static_cast<double>(samples[static_cast<std::size_t>(rank * static_cast<double>(samples.size()))]);
        };
        const double spread = std::max(NoiseMin, (at(QuartileRank) - at(FifthRank)) / QuartilesPerSigma);
        // The lower of the 1 % value and four spreads under the target, but never below a tiny
        // share of the target. With target 0.1, a spread of 0.006 and a 1 % value of 0.085, the
        // floor is 0.076.
        floor = std::max(std::min(at(LowRank), target - FloorSigmas * spread), target * FloorShareOfTarget);
    }
    const double softness = std::max(NoiseMin, (target - floor) / 2);
    // Keeps the divisor above zero where the model dips to zero or below. It is taken from the
    // plane's own level, because the model is on that scale and the common level may differ.
    const double divisorMin = DivisorShareOfLevel * ownLevel;
    const std::size_t blocks = (plane.size() + ApplyBlock - 1) / ApplyBlock;
    // Each block writes only its own stretch of the result, so the tasks need no lock. The last
    // block is cut at the plane's end: 100,000 samples make two blocks.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t block = range.begin(); block != range.end(); ++block) {
            const std::size_t end = std::min(plane.size(), (block + 1) * ApplyBlock);
            for (std::size_t i = block * ApplyBlock; i < end; ++i) {
                const float value = plane[i];
                if (!IsData(value)) {
                    continue;
                }
                if (divide) {
                    result[i] = static_cast<float>(value * target / std::max<double>(model[i], divisorMin));
                    continue;
                }
                // A pixel equal to its model lands on the target, as it does when dividing: value
                // 0.12 on model 0.11 with target 0.10 gives 0.11 here and about 0.109 there.
                double corrected = static_cast<double>(value) - model[i] + target;
                if (corrected < floor) {
                    // Values far below the sky are squeezed towards the floor and never reach floor - softness.
                    corrected = floor - softness * std::tanh((floor - corrected) / softness);
                }
                result[i] = static_cast<float>(corrected);
            }
        }
    });
    return result;
}

} // namespace halvorn::GradientFit
