#include "stacking/FrameStacker.h"

#include "common/NanOrder.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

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
using Eight = std::array<float, 8>;

constexpr std::size_t Lanes = 8; // pixels searched together, so that the sorting network runs on vectors

// Neighbour j of pixel k of a block, as the sorting network leaves them: ascending in j for every k.
using Block = std::array<std::array<float, Lanes>, 8>;

// An optimal sorting network for eight values (19 exchanges), run on every pixel of a block at once. Exact for
// values that are numbers; pixels with a NaN neighbour are sorted again by NanOrder.
void SortBlock(Block& n) {
    constexpr std::array<std::pair<int, int>, 19> Exchanges{{{0, 2},
                                                             {1, 3},
                                                             {4, 6},
                                                             {5, 7},
                                                             {0, 4},
                                                             {1, 5},
                                                             {2, 6},
                                                             {3, 7},
                                                             {0, 1},
                                                             {2, 3},
                                                             {4, 5},
                                                             {6, 7},
                                                             {2, 4},
                                                             {3, 5},
                                                             {1, 4},
                                                             {3, 6},
                                                             {1, 2},
                                                             {3, 4},
                                                             {5, 6}}};
    for (const auto& [i, j] : Exchanges) {
        for (std::size_t k = 0; k < Lanes; ++k) {
            const float low = std::min(n[i][k], n[j][k]);
            const float high = std::max(n[i][k], n[j][k]);
            n[i][k] = low;
            n[j][k] = high;
        }
    }
}

// The verdict on every pixel of a block whose neighbours are numbers, sorted in `n`: 1 where the pixel v is a lone
// hot or cold pixel. The 4th and 5th smallest distances of the neighbours from their median m come from the
// distances below m and those above it, each already in order: the k-th smallest of two sorted lists A and B is
// the least max(A[i], B[k - i]) over the ways to take i from A and k - i from B.
std::array<int, Lanes> JudgeBlock(const Block& n, const float* v, float leastExcess, float leastSpread,
                                  float threshold) {
    std::array<int, Lanes> flagged{};
    for (std::size_t k = 0; k < Lanes; ++k) {
        const float m = (n[3][k] + n[4][k]) * 0.5f;
        const float d = v[k] - m;
        const float a1 = m - n[3][k], a2 = m - n[2][k], a3 = m - n[1][k], a4 = m - n[0][k];
        const float b1 = n[4][k] - m, b2 = n[5][k] - m, b3 = n[6][k] - m, b4 = n[7][k] - m;
        const float fourth =
            std::min(std::min(std::min(b4, std::max(a1, b3)), std::min(std::max(a2, b2), std::max(a3, b1))), a4);
        const float fifth =
            std::min(std::min(std::max(a1, b4), std::max(a2, b3)), std::min(std::max(a3, b2), std::max(a4, b1)));
        const float sigma = std::max(leastSpread, (fourth + fifth) * MadToSigmaHalf);
        const bool far = std::fabs(d) > leastExcess;
        const bool hot = d > sigma * threshold && b3 < std::max(NeighbourShare * d, NeighbourSigmas * sigma);
        const bool cold = -d > sigma * threshold && a3 < std::max(-NeighbourShare * d, NeighbourSigmas * sigma);
        flagged[k] = static_cast<int>(far && (hot || cold));
    }
    return flagged;
}

} // namespace

std::int64_t FrameStacker::CleanIsolatedDefectsCpu(std::span<float> data, int width, int height, int step,
                                                   float threshold, float dataUnit) {
    if (2 * step >= width || 2 * step >= height) {
        return 0;
    }
    const float leastDeviation = LeastDeviation * dataUnit;
    const float leastSpread = LeastSpread * dataUnit;
    // A defect stands more than threshold x its neighbours' spread, which is at least leastSpread, from their median:
    // nearer pixels need no spread at all.
    const float leastExcess = std::max(leastDeviation, threshold * leastSpread);
    const auto w = static_cast<std::size_t>(width);
    const auto s = static_cast<std::size_t>(step);
    // The verdict on a pixel v with a NaN among its neighbours n (sorted by NanOrder, median m): its replacement, or
    // none.
    const auto judge = [&](const Eight& n, float v, float m) -> std::optional<float> {
        const float d = v - m;
        if (!(std::fabs(d) > leastExcess)) {
            return std::nullopt;
        }
        Eight deviations{};
        for (std::size_t j = 0; j < n.size(); ++j) {
            deviations[j] = std::fabs(n[j] - m);
        }
        std::sort(deviations.begin(), deviations.end(), NanOrder{});
        const float sigma = std::max(leastSpread, (deviations[3] + deviations[4]) * MadToSigmaHalf);
        const bool hot = d > sigma * threshold && n[6] - m < std::max(NeighbourShare * d, NeighbourSigmas * sigma);
        const bool cold = -d > sigma * threshold && m - n[1] < std::max(-NeighbourShare * d, NeighbourSigmas * sigma);
        return hot || cold ? std::optional(m) : std::nullopt;
    };
    tbb::enumerable_thread_specific<std::vector<Replacement>> found([] {
        std::vector<Replacement> list;
        list.reserve(ListCapacity);
        return list;
    });
    tbb::parallel_for(tbb::blocked_range<int>(step, height - step), [&](const tbb::blocked_range<int>& rows) {
        std::vector<Replacement>& mine = found.local();
        Block block{};
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * w;
            for (std::size_t x0 = s; x0 + s < w; x0 += Lanes) {
                const std::size_t count = std::min(Lanes, w - s - x0);
                const std::size_t i0 = row + x0, up = i0 - s * w, down = i0 + s * w;
                const std::array<const float*, 8> sources{&data[up - s], &data[up],      &data[up + s],
                                                          &data[i0 - s], &data[i0 + s],  &data[down - s],
                                                          &data[down],   &data[down + s]};
                std::array<bool, Lanes> gaps{};
                std::array<float, Lanes> values{};
                for (std::size_t k = 0; k < count; ++k) {
                    values[k] = data[i0 + k];
                }
                for (std::size_t j = 0; j < 8; ++j) {
                    for (std::size_t k = 0; k < Lanes; ++k) {
                        const float value = k < count ? sources[j][k] : 0.0f;
                        block[j][k] = value;
                        gaps[k] = gaps[k] || std::isnan(value);
                    }
                }
                SortBlock(block);
                const std::array<int, Lanes> flagged =
                    JudgeBlock(block, values.data(), leastExcess, leastSpread, threshold);
                for (std::size_t k = 0; k < count; ++k) {
                    const float v = data[i0 + k];
                    if (std::isnan(v)) {
                        continue;
                    }
                    if (!gaps[k]) {
                        if (flagged[k] != 0) {
                            mine.emplace_back(i0 + k, (block[3][k] + block[4][k]) * 0.5f);
                        }
                        continue;
                    }
                    Eight n{};
                    for (std::size_t j = 0; j < 8; ++j) {
                        n[j] = sources[j][k];
                    }
                    std::sort(n.begin(), n.end(), NanOrder{});
                    if (const auto replacement = judge(n, v, (n[3] + n[4]) * 0.5f)) {
                        mine.emplace_back(i0 + k, *replacement);
                    }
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
