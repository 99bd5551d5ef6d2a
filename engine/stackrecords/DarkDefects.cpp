/*
 * Finds hot pixels with a threshold built from medians, which a few extreme pixels hardly move.
 * Centre and spread come from a sparse central sample, then a parallel pass tests the whole dark.
 */
#include "stackrecords/DarkDefects.h"

#include "common/GaussianSigmaPerMad.h"
#include "measure/Stats.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

constexpr int CentralStep = 4;
constexpr double HotSigmas = 12;

} // namespace

DarkDefects DarkDefects::Find(std::span<const float> dark, int width, int height, double sigmaFloor) {
    std::vector<float> samples = Stats::CentralSamples(dark, width, height, CentralStep, true);
    const double centre = Stats::UpperMedian(samples);
    std::vector<float> deviations = Stats::CentralSamples(dark, width, height, CentralStep, false);
    for (float& value : deviations) {
        value = static_cast<float>(std::abs(value - centre));
    }
    // The floor keeps the limit above zero on a dark so even that its median deviation is 0. A
    // sigma of 2 gives a limit of 24.
    const double sigma = std::max(sigmaFloor, GaussianSigmaPerMad * Stats::UpperMedian(deviations));
    DarkDefects found{.Mask = std::vector<std::uint8_t>(dark.size(), 0), .Limit = HotSigmas * sigma};
    // Each index falls in one range only, so the tasks write the mask without a lock; their counts
    // are summed at the end.
    found.Count = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, dark.size()), std::size_t{0},
        [&](const tbb::blocked_range<std::size_t>& range, std::size_t count) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                if (dark[i] - centre > found.Limit) {
                    found.Mask[i] = 1;
                    ++count;
                }
            }
            return count;
        },
        [](std::size_t a, std::size_t b) { return a + b; });
    return found;
}

} // namespace halvorn
