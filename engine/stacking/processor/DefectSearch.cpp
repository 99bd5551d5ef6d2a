#include "stacking/processor/DefectSearch.h"

#include "common/FloatLanes.h"
#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "stacking/processor/SearchFeed.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <utility>

namespace halvorn::processor {

namespace {

// In counts of the data: a pixel this close to its neighbours' median is never a defect, and the neighbours' spread
// is taken as at least one count.
constexpr float LeastDeviation = 4.0f;
constexpr float LeastSpread = 1.0f;
// Half the robust sigma factor: it turns the sum of the two middle deviations (twice their mean) into a sigma.
constexpr float MadToSigmaHalf = static_cast<float>(GaussianSigmaPerMad / 2);
constexpr float NeighbourShare = 0.12f; // a defect's brightest neighbour stays below this share of its excess
constexpr float NeighbourSigmas = 3.5f; // ... or within this many sigmas of the median
constexpr std::size_t ListCapacity = 64;
// On a colour mosaic the pixels next to a candidate are of other colours: a star puts at least this share of its
// core's excess into the four of them together, a lone defect next to nothing.
constexpr float SharedLightShare = 0.25f;
constexpr int MosaicStep = 2;

using Replacement = std::pair<std::size_t, float>;
using Eight = std::array<float, 8>;

// Eight pixels searched at once, in the vector lanes of common/FloatLanes.h (the helpers are always inlined into the
// search, whose AVX2 and plain copies must not call each other's; the out-of-line step for the few groups that need
// a closer look takes no vectors). Every lane is computed exactly as a single pixel would be, so the result depends
// neither on how pixels are grouped nor on the copy that runs.
using Vec = Floats8;
using Mask = Ints8;
constexpr std::size_t Lanes = 8;


[[gnu::always_inline]] inline Vec Min(Vec a, Vec b) {
    return b < a ? b : a;
}
[[gnu::always_inline]] inline Vec Max(Vec a, Vec b) {
    return a < b ? b : a;
}

// Below this magnitude a sample is a number whose sum with another stays finite: the median of two such lies
// between them and each neighbour's distance from it is a plain difference, which the vector verdict relies on.
constexpr float TameLimit = 0x1p126f;
// The bits of TameLimit as an integer: a sample from +0 up to TameLimit has bits from 0 up to these.
constexpr std::int32_t TameBits = std::bit_cast<std::int32_t>(TameLimit);

[[gnu::always_inline]] inline Vec Abs(Vec a) {
    return reinterpret_cast<Vec>(reinterpret_cast<Mask>(a) & std::numeric_limits<std::int32_t>::max());
}

// The parameters of a search, in the data's units.
struct Limits {
    float LeastExcess = 0; // a defect stands further than this from its neighbours' median
    float LeastSpread = 0;
    float Threshold = 0;
};

[[gnu::always_inline]] inline void Exchange(Vec& low, Vec& high) {
    const Vec least = Min(low, high);
    high = Max(low, high);
    low = least;
}

// An optimal sorting network for eight values (19 exchanges), written out so that the eight stay in registers.
// `exchange` puts the lesser of its two in the first; a network sorts as any sort would, given a strict weak order.
template <typename T, typename Exchanger>
[[gnu::always_inline]] inline void SortEight(std::array<T, 8>& n, const Exchanger& exchange) {
    exchange(n[0], n[2]), exchange(n[1], n[3]), exchange(n[4], n[6]), exchange(n[5], n[7]);
    exchange(n[0], n[4]), exchange(n[1], n[5]), exchange(n[2], n[6]), exchange(n[3], n[7]);
    exchange(n[0], n[1]), exchange(n[2], n[3]), exchange(n[4], n[5]), exchange(n[6], n[7]);
    exchange(n[2], n[4]), exchange(n[3], n[5]);
    exchange(n[1], n[4]), exchange(n[3], n[6]);
    exchange(n[1], n[2]), exchange(n[3], n[4]), exchange(n[5], n[6]);
}

// Eight pixels' neighbours sorted at once. Exact for numbers; pixels with a NaN neighbour are judged again one by one.
[[gnu::always_inline]] inline void SortNeighbours(std::array<Vec, 8>& n) {
    SortEight(n, [](Vec& low, Vec& high) { Exchange(low, high); });
}

[[gnu::always_inline]] inline Mask AsBits(Vec lanes) {
    return reinterpret_cast<Mask>(lanes);
}
[[gnu::always_inline]] inline Vec AsFloats(Mask lanes) {
    return reinterpret_cast<Vec>(lanes);
}

// The same sort of neighbours that are all numbers from +0 up to TameLimit, done on their bits as integers: those
// order as the numbers do and are equal only where the numbers are, so the sorted lanes are the same bits. AVX2's
// integer minimum and maximum cost less than the float ones on the processors we measured: the search of a band
// takes a few percent less time so. Without AVX2 they would take four instructions each.
[[gnu::always_inline]] inline void SortNeighboursByBits(std::array<Vec, 8>& n) {
    // Each lane is cast by itself: a loop over the arrays would make the compiler copy them through memory.
    std::array<Mask, 8> k{AsBits(n[0]), AsBits(n[1]), AsBits(n[2]), AsBits(n[3]),
                          AsBits(n[4]), AsBits(n[5]), AsBits(n[6]), AsBits(n[7])};
    SortEight(k, [](Mask& low, Mask& high) {
        const Mask least = high < low ? high : low;
        high = low < high ? high : low;
        low = least;
    });
    n = {AsFloats(k[0]), AsFloats(k[1]), AsFloats(k[2]), AsFloats(k[3]),
         AsFloats(k[4]), AsFloats(k[5]), AsFloats(k[6]), AsFloats(k[7])};
}

// The set lanes of the first `count` as bits, lane k as bit k.
[[gnu::always_inline]] inline unsigned LaneBits(Mask lanes, std::size_t count) {
    unsigned bits = 0;
    for (std::size_t k = 0; k < count; ++k) {
        bits |= lanes[k] != 0 ? 1u << k : 0u;
    }
    return bits;
}

// The parameters as lanes, made once a search rather than at every use.
struct LimitLanes {
    Vec LeastExcess;
    Vec LeastSpread;
    Vec Threshold;
};

// The verdict on eight pixels v whose neighbours n are tame numbers, sorted: a lane of -1 marks a lone hot or cold
// pixel; `m` is set to the neighbours' median. The neighbours' distances from m form two sorted lists, a (those
// below m, nearest first) and b (those above). Their 4th and 5th smallest are the middle pair of the lists'
// odd-even merge: the 3rd of the merge of a1, a3 with b1, b3 and the 2nd of the merge of a2, a4 with b2, b4, in
// one order or the other, which their sum does not see. A hot pixel's excess d must pass its limit and its second
// brightest neighbour (b3) stay near m; a cold pixel's likewise, mirrored (-d and a3).
[[gnu::always_inline]] inline Mask JudgeEight(const std::array<Vec, 8>& n, Vec v, const LimitLanes& limits, Vec& m) {
    m = (n[3] + n[4]) * 0.5f;
    const Vec d = v - m;
    const Vec a1 = m - n[3], a2 = m - n[2], a3 = m - n[1], a4 = m - n[0];
    const Vec b1 = n[4] - m, b2 = n[5] - m, b3 = n[6] - m, b4 = n[7] - m;
    const Vec middle = Max(Max(a1, b1), Min(a3, b3)) + Min(Max(a2, b2), Min(a4, b4));
    const Vec sigma = Max(limits.LeastSpread, middle * MadToSigmaHalf);
    // The least excess folded into the limit: beyond both on the side of d's sign is beyond each.
    const Vec limit = Max(sigma * limits.Threshold, limits.LeastExcess);
    const Vec excess = Abs(d);
    // Chosen by d's sign bit, which a blend reads without a comparison: it differs from d < 0 only for d = -0, whose
    // excess of 0 passes no limit.
    const Vec rival = AsBits(d) < 0 ? a3 : b3;
    return (excess > limit) & (rival < Max(excess * NeighbourShare, sigma * NeighbourSigmas));
}

// The same verdict on one pixel with a NaN, an infinity or a huge number among its neighbours (sorted by NanOrder):
// its replacement, or none.
std::optional<float> JudgeWithGaps(const Eight& n, float v, const Limits& limits) {
    const float m = (n[3] + n[4]) * 0.5f;
    const float d = v - m;
    if (!(std::fabs(d) > limits.LeastExcess)) {
        return std::nullopt;
    }
    Eight deviations{};
    for (std::size_t j = 0; j < n.size(); ++j) {
        deviations[j] = std::fabs(n[j] - m);
    }
    std::sort(deviations.begin(), deviations.end(), NanOrder{});
    const float sigma = std::max(limits.LeastSpread, (deviations[3] + deviations[4]) * MadToSigmaHalf);
    const bool hot = d > sigma * limits.Threshold && n[6] - m < std::max(NeighbourShare * d, NeighbourSigmas * sigma);
    const bool cold =
        -d > sigma * limits.Threshold && m - n[1] < std::max(-NeighbourShare * d, NeighbourSigmas * sigma);
    return hot || cold ? std::optional(m) : std::nullopt;
}

// Eight pixels from memory; fewer at a row's end, the other lanes 0. A whole vector is copied with a constant size
// so that it becomes one unaligned load.
[[gnu::always_inline]] inline Vec Load(const float* from, std::size_t count) {
    Vec lanes{};
    if (count == Lanes) {
        std::memcpy(&lanes, from, sizeof(Vec));
    } else {
        for (std::size_t k = 0; k < count; ++k) {
            lanes[k] = from[k];
        }
    }
    return lanes;
}

// The eight neighbours `step` away of the pixels from `at` on (`count` of them), rows `stepRows` samples apart, in
// the order (x - s, y - s), (x, y - s), (x + s, y - s), (x - s, y), (x + s, y), (x - s, y + s), (x, y + s),
// (x + s, y + s).
[[gnu::always_inline]] inline std::array<Vec, 8> Neighbours(const float* at, std::size_t step, std::size_t stepRows,
                                                            std::size_t count) {
    const float* up = at - stepRows;
    const float* down = at + stepRows;
    return {Load(up - step, count), Load(up, count),          Load(up + step, count), Load(at - step, count),
            Load(at + step, count), Load(down - step, count), Load(down, count),      Load(down + step, count)};
}

// What the samples of a row are, from the least to the most that the fast searches may take for granted.
enum class RowKind : std::uint8_t {
    Wild,     // some sample is not tame
    Tame,     // every sample is tame
    Positive, // every sample is tame and from +0 up (no -0), so its bits order as the numbers do
};

// Told from the samples' bits as integers: a sample is tame where its bits without the sign are below TameBits (a
// NaN's are above), and from +0 up where its bits are not negative (-0's are). Only the least bits and the greatest
// without the sign are kept along the row, three integer operations per eight samples.
[[gnu::always_inline]] inline RowKind KindOfRow(const float* row, std::size_t width) {
    Mask least{};
    Mask greatestMagnitude{};
    for (std::size_t x = 0; x < width; x += Lanes) {
        const Mask bits = AsBits(Load(row + x, std::min(Lanes, width - x)));
        least = bits < least ? bits : least;
        const Mask magnitude = bits & std::numeric_limits<std::int32_t>::max();
        greatestMagnitude = greatestMagnitude < magnitude ? magnitude : greatestMagnitude;
    }
    if (AnyLane(greatestMagnitude >= TameBits)) {
        return RowKind::Wild;
    }
    return AnyLane(least < 0) ? RowKind::Tame : RowKind::Positive;
}

// Whether the pixel at i of a colour mosaic shares its excess over its same-colour ring with its four side neighbours,
// as the core of a star does: its ring lies two pixels out, where an undersampled star has faded as much as around
// a hot pixel. The side neighbours' own sky is the median of the eight pixels a knight's move away, which have
// their colours.
bool SharesLight(std::span<const float> data, std::size_t i, std::size_t w, float excess) {
    const float sides = data[i - 1] + data[i + 1] + data[i - w] + data[i + w];
    Eight knights{data[i - 2 * w - 1], data[i - 2 * w + 1], data[i - w - 2],     data[i - w + 2],
                  data[i + w - 2],     data[i + w + 2],     data[i + 2 * w - 1], data[i + 2 * w + 1]};
    // Numbers are sorted without a branch, as the candidates come in no order a branch could learn; a ring with a
    // NaN takes the NaN-first order.
    if (std::none_of(knights.begin(), knights.end(), [](float value) { return std::isnan(value); })) {
        SortEight(knights, [](float& low, float& high) {
            const float least = std::min(low, high);
            high = std::max(low, high);
            low = least;
        });
    } else {
        SortEight(knights, [](float& low, float& high) {
            if (NanOrder::Less(high, low)) {
                std::swap(low, high);
            }
        });
    }
    const float sky = (knights[3] + knights[4]) * 0.5f;
    const float shared = sides - 4 * sky;
    return excess > 0 ? shared > SharedLightShare * excess : shared < SharedLightShare * excess;
}

// SharesLight for eight pixels at once, from `at` on (`count` of them, the other lanes meaningless), each with its
// excess: the lanes that share their light. Lanes whose knights' ring holds a NaN are set in `unsure` and left to
// SharesLight, which sorts such a ring in the NaN-first order. Every lane is computed as SharesLight computes it.
[[gnu::always_inline]] inline Mask SharesLightEight(const float* at, std::size_t w, std::size_t count, Vec excess,
                                                    Mask& unsure) {
    const Vec sides = Load(at - 1, count) + Load(at + 1, count) + Load(at - w, count) + Load(at + w, count);
    std::array<Vec, 8> knights{Load(at - 2 * w - 1, count), Load(at - 2 * w + 1, count), Load(at - w - 2, count),
                               Load(at - w + 2, count),     Load(at + w - 2, count),     Load(at + w + 2, count),
                               Load(at + 2 * w - 1, count), Load(at + 2 * w + 1, count)};
    unsure = Mask{};
    for (const Vec& knight : knights) {
        unsure |= knight != knight;
    }
    SortNeighbours(knights);
    const Vec sky = (knights[3] + knights[4]) * 0.5f;
    const Vec shared = sides - sky * 4.0f;
    const Vec share = excess * SharedLightShare;
    const Mask brighter = excess > 0;
    return (brighter & (shared > share)) | (~brighter & (shared < share));
}

// The plane as the search's lanes see it: rows of `Width` samples, neighbours `Step` away, a colour mosaic or not.
struct SearchedRows {
    std::span<const float> Data;
    std::size_t Width;
    std::size_t Step;
    bool Mosaic;
    const Limits& Rule;
};

// One group of pixels the vector verdict left to settle: `Count` pixels from index `First` on, as bits those it
// flagged (with their neighbours' medians) and those it could not judge (`Wild`, a neighbour not tame).
struct UnsettledGroup {
    std::size_t First;
    std::size_t Count;
    unsigned Flagged;
    unsigned Wild;
    const float* Medians;
};

// Settles a group: a wild pixel is judged alone, and on a mosaic a defect whose side neighbours share its light is
// kept. Out of line, as few groups come here: the search's loop keeps its values in registers.
[[gnu::target_clones("avx2", "default"), gnu::noinline]] void Resolve(const SearchedRows& rows,
                                                                     const UnsettledGroup& group,
                                                                     std::vector<Replacement>& mine) {
    const std::span<const float> data = rows.Data;
    const std::size_t w = rows.Width, s = rows.Step, i0 = group.First, count = group.Count;
    const unsigned flagged = group.Flagged, wild = group.Wild;
    const float* medians = group.Medians;
    const Limits& limits = rows.Rule;
    const bool mosaic = rows.Mosaic;
    // On a mosaic the candidates are many (about one pixel in 140 of a sky with Gaussian noise): their light is
    // weighed eight at a time rather than one by one.
    Mask shares{};
    Mask unsure = ~Mask{};
    if (mosaic && flagged != 0) {
        shares = SharesLightEight(&data[i0], w, count, Load(&data[i0], count) - Load(medians, count), unsure);
    }
    for (unsigned lanes = flagged | wild; lanes != 0; lanes &= lanes - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(lanes));
        const std::size_t i = i0 + k;
        const float v = data[i];
        if (std::isnan(v)) {
            continue;
        }
        std::optional<float> replacement;
        bool sharedKnown = false;
        if ((wild >> k & 1u) == 0) {
            replacement = medians[k];
            sharedKnown = unsure[k] == 0;
        } else {
            const std::size_t up = i - s * w, down = i + s * w;
            Eight own{data[up - s], data[up],       data[up + s], data[i - s],
                      data[i + s],  data[down - s], data[down],   data[down + s]};
            std::sort(own.begin(), own.end(), NanOrder{});
            replacement = JudgeWithGaps(own, v, limits);
        }
        if (!replacement) {
            continue;
        }
        const bool shared = mosaic && (sharedKnown ? shares[k] != 0 : SharesLight(data, i, w, v - *replacement));
        if (!shared) {
            mine.emplace_back(i, *replacement);
        }
    }
}

using Upcoming = std::array<const float*, SearchFeed::UpcomingRows>;
static_assert(SearchFeed::UpcomingRows == 3, "the search fetches three upcoming rows");

// The feed's upcoming rows, a missing one replaced by another so that the search's loop fetches from each without a
// test; all null when there is no feed or it names none.
Upcoming UpcomingOf(const SearchFeed* feed) {
    if (feed == nullptr) {
        return {};
    }
    Upcoming rows = feed->Upcoming;
    const auto named = std::find_if(rows.begin(), rows.end(), [](const float* row) { return row; });
    if (named != rows.end()) {
        std::replace(rows.begin(), rows.end(), static_cast<const float*>(nullptr), *named);
    }
    return rows;
}

// The whole groups of eight pixels of the row from `row` on whose three rows of neighbours are all tame, judged with
// no check of their lanes, their neighbours sorted as floats or, where all are from +0 up, by their bits: the x of
// the first pixel left. The cache lines of the upcoming rows at each group's columns are fetched on the way (each
// line twice, as it holds sixteen samples: telling apart the groups that start a line would cost as much).
template <std::size_t Step, bool ByBits>
[[gnu::always_inline]] inline std::size_t SearchTameRow(std::span<const float> data, std::size_t w, std::size_t row,
                                                        const Limits& limits, const LimitLanes& lanes,
                                                        Upcoming upcoming, std::vector<Replacement>& mine) {
    alignas(sizeof(Vec)) std::array<float, Lanes> medians{};
    std::size_t x0 = Step;
    for (; x0 + Lanes + Step <= w; x0 += Lanes) {
        const float* at = &data[row + x0];
        if (upcoming[0] != nullptr) {
            // Written out, as the compiler keeps a loop over the three as a loop.
            __builtin_prefetch(upcoming[0] + x0, 0, 2);
            __builtin_prefetch(upcoming[1] + x0, 0, 2);
            __builtin_prefetch(upcoming[2] + x0, 0, 2);
        }
        std::array<Vec, 8> n = Neighbours(at, Step, Step * w, Lanes);
        if constexpr (ByBits) {
            SortNeighboursByBits(n);
        } else {
            SortNeighbours(n);
        }
        Vec m;
        const Mask flagged = JudgeEight(n, Load(at, Lanes), lanes, m);
        if (AnyLane(flagged)) {
            std::memcpy(medians.data(), &m, sizeof m);
            Resolve({.Data = data, .Width = w, .Step = Step, .Mosaic = Step == MosaicStep, .Rule = limits},
                    {.First = row + x0,
                     .Count = Lanes,
                     .Flagged = LaneBits(flagged, Lanes),
                     .Wild = 0,
                     .Medians = medians.data()},
                    mine);
        }
    }
    return x0;
}

// The search over rows firstRow ... endRow - 1 with neighbours `Step` away. A row whose three rows of neighbours are
// all tame is judged eight pixels at a time with no check of its lanes; the rest, and the last few pixels of every
// row, check each lane's neighbours and leave the wild ones to JudgeWithGaps. `byBits` tells whether integer
// exchanges are the faster sort; `feed`, when not null, is told of the rows read and searched.
template <std::size_t Step>
[[gnu::always_inline]] inline void SearchRowsWith(std::span<const float> data, std::size_t w, int firstRow, int endRow,
                                                  const Limits& limits, bool byBits, SearchFeed* feed,
                                                  std::vector<Replacement>& mine) {
    constexpr bool mosaic = Step == MosaicStep;
    constexpr std::size_t Ring = 2 * Step + 1;
    const LimitLanes lanes{.LeastExcess = Vec{} + limits.LeastExcess,
                           .LeastSpread = Vec{} + limits.LeastSpread,
                           .Threshold = Vec{} + limits.Threshold};
    const std::size_t stepRows = Step * w;
    const auto rowAt = [&](int y) { return data.data() + static_cast<std::size_t>(y) * w; };
    // What each of the rows y - Step ... y + Step holds, row r at r % Ring.
    std::array<RowKind, Ring> kinds{};
    if (feed != nullptr) {
        feed->Ready(firstRow + static_cast<int>(Step) - 1);
    }
    for (int r = firstRow - static_cast<int>(Step); r < firstRow + static_cast<int>(Step); ++r) {
        kinds[static_cast<std::size_t>(r) % Ring] = KindOfRow(rowAt(r), w);
    }
    alignas(sizeof(Vec)) std::array<float, Lanes> medians{};
    for (int y = firstRow; y != endRow; ++y) {
        const auto below = static_cast<std::size_t>(y) + Step;
        if (feed != nullptr) {
            feed->Ready(static_cast<int>(below));
        }
        const Upcoming upcoming = UpcomingOf(feed);
        kinds[below % Ring] = KindOfRow(rowAt(static_cast<int>(below)), w);
        const RowKind least =
            std::min({kinds[(below - 2 * Step) % Ring], kinds[(below - Step) % Ring], kinds[below % Ring]});
        const std::size_t row = static_cast<std::size_t>(y) * w;
        std::size_t x0 = Step;
        if (least == RowKind::Positive && byBits) {
            x0 = SearchTameRow<Step, true>(data, w, row, limits, lanes, upcoming, mine);
        } else if (least != RowKind::Wild) {
            x0 = SearchTameRow<Step, false>(data, w, row, limits, lanes, upcoming, mine);
        }
        for (; x0 + Step < w; x0 += Lanes) {
            const std::size_t count = std::min(Lanes, w - Step - x0);
            const float* at = &data[row + x0];
            std::array<Vec, 8> n = Neighbours(at, Step, stepRows, count);
            Mask wild{};
            for (const Vec& neighbour : n) {
                wild |= ~(Abs(neighbour) < TameLimit);
            }
            SortNeighbours(n);
            Vec m;
            const Mask flagged = JudgeEight(n, Load(at, count), lanes, m) & ~wild;
            const unsigned flaggedBits = LaneBits(flagged, count), wildBits = LaneBits(wild, count);
            if ((flaggedBits | wildBits) != 0) {
                std::memcpy(medians.data(), &m, sizeof m);
                Resolve({.Data = data, .Width = w, .Step = Step, .Mosaic = mosaic, .Rule = limits},
                        {.First = row + x0,
                         .Count = count,
                         .Flagged = flaggedBits,
                         .Wild = wildBits,
                         .Medians = medians.data()},
                        mine);
            }
        }
        if (feed != nullptr) {
            feed->Searched(y);
        }
    }
}

// The search over rows firstRow ... endRow - 1, its finds added to `mine`; compiled for AVX2 and for any x86-64, the
// copy chosen when the program loads.
[[gnu::target_clones("avx2", "default")]] void SearchRows(std::span<const float> data, std::size_t w, std::size_t s,
                                                          int firstRow, int endRow, const Limits& limits,
                                                          SearchFeed* feed, std::vector<Replacement>& mine) {
    const bool byBits = __builtin_cpu_supports("avx2");
    if (s == 1) {
        SearchRowsWith<1>(data, w, firstRow, endRow, limits, byBits, feed, mine);
    } else {
        SearchRowsWith<MosaicStep>(data, w, firstRow, endRow, limits, byBits, feed, mine);
    }
}

} // namespace

void FindIsolatedDefects(const DefectPlane& plane, int firstRow, int endRow, std::vector<Replacement>& found,
                         SearchFeed* feed) {
    const auto data = plane.Data;
    const int width = plane.Width;
    const int step = plane.Step;
    const float threshold = plane.Threshold;
    const float dataUnit = plane.DataUnit;
    // A defect stands more than threshold x its neighbours' spread, which is at least one count, from their median:
    // nearer pixels need no spread at all.
    const Limits limits{.LeastExcess = std::max(LeastDeviation * dataUnit, threshold * LeastSpread * dataUnit),
                        .LeastSpread = LeastSpread * dataUnit,
                        .Threshold = threshold};
    assert(step == 1 || step == MosaicStep);
    // The verdict folds the least excess into the threshold's limit, which needs a limit of at least 0.
    assert(threshold >= 0);
    SearchRows(data, static_cast<std::size_t>(width), static_cast<std::size_t>(step), firstRow, endRow, limits, feed,
               found);
}

std::int64_t CleanIsolatedDefectsCpu(std::span<float> data, int width, int height, int step, float threshold,
                                     float dataUnit) {
    if (2 * step >= width || 2 * step >= height) {
        return 0;
    }
    tbb::enumerable_thread_specific<std::vector<Replacement>> found([] {
        std::vector<Replacement> list;
        list.reserve(ListCapacity);
        return list;
    });
    tbb::parallel_for(tbb::blocked_range<int>(step, height - step), [&](const tbb::blocked_range<int>& rows) {
        FindIsolatedDefects({.Data = data, .Width = width, .Step = step, .Threshold = threshold, .DataUnit = dataUnit},
                            rows.begin(), rows.end(), found.local());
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

} // namespace halvorn::processor
