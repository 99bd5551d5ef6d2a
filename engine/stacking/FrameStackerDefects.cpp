#include "stacking/FrameStacker.h"

#include "common/NanOrder.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace halvorn {

namespace {

// In counts of the data: a pixel this close to its neighbours' median is never a defect, and the neighbours' spread
// is taken as at least one count.
constexpr float LeastDeviation = 4.0f;
constexpr float LeastSpread = 1.0f;
constexpr float MadToSigmaHalf = 0.7413f; // 1.4826 / 2: the mean of the two middle deviations, as a sigma
constexpr float NeighbourShare = 0.12f;   // a defect's brightest neighbour stays below this share of its excess
constexpr float NeighbourSigmas = 3.5f;   // ... or within this many sigmas of the median
constexpr std::size_t ListCapacity = 64;

using Replacement = std::pair<std::size_t, float>;

} // namespace

std::int64_t FrameStacker::CleanIsolatedDefectsCpu(std::span<float> data, int width, int height, int step,
                                                   float threshold, float dataUnit) {
    if (2 * step >= width || 2 * step >= height) {
        return 0;
    }
    const float leastDeviation = LeastDeviation * dataUnit;
    const float leastSpread = LeastSpread * dataUnit;
    const auto w = static_cast<std::size_t>(width);
    const auto s = static_cast<std::size_t>(step);
    tbb::enumerable_thread_specific<std::vector<Replacement>> found([] {
        std::vector<Replacement> list;
        list.reserve(ListCapacity);
        return list;
    });
    tbb::parallel_for(tbb::blocked_range<int>(step, height - step), [&](const tbb::blocked_range<int>& rows) {
        std::vector<Replacement>& mine = found.local();
        std::array<float, 8> n{};
        std::array<float, 8> deviations{};
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * w;
            for (std::size_t x = s; x + s < w; ++x) {
                const std::size_t i = row + x;
                const float v = data[i];
                if (std::isnan(v)) {
                    continue;
                }
                const std::size_t up = i - s * w, down = i + s * w;
                n = {data[up - s], data[up],       data[up + s], data[i - s],
                     data[i + s],  data[down - s], data[down],   data[down + s]};
                std::sort(n.begin(), n.end(), NanOrder{});
                const float m = (n[3] + n[4]) * 0.5f;
                const float d = v - m;
                if (std::fabs(d) <= leastDeviation) {
                    continue;
                }
                for (std::size_t j = 0; j < n.size(); ++j) {
                    deviations[j] = std::fabs(n[j] - m);
                }
                std::sort(deviations.begin(), deviations.end(), NanOrder{});
                const float sigma = std::max(leastSpread, (deviations[3] + deviations[4]) * MadToSigmaHalf);
                const bool hot =
                    d > sigma * threshold && n[6] - m < std::max(NeighbourShare * d, NeighbourSigmas * sigma);
                const bool cold =
                    -d > sigma * threshold && m - n[1] < std::max(-NeighbourShare * d, NeighbourSigmas * sigma);
                if (hot || cold) {
                    mine.emplace_back(i, m);
                }
            }
        }
    });
    // The search above read only the original values; the replacements go in afterwards.
    std::int64_t replaced = 0;
    for (const std::vector<Replacement>& list : found) {
        for (const auto& [index, value] : list) {
            data[index] = value;
        }
        replaced += static_cast<std::int64_t>(list.size());
    }
    return replaced;
}

} // namespace halvorn
