#pragma once

#include "common/NanOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace halvorn {

// The general median (the mean of the two middle values for an even count; NaN below every number) of n values
// given by valueAt(i), found from a bracket chosen on a sample: one pass counts the values below the bracket and
// gathers those inside it, and only those are selected among. Several times quicker than selecting among all the
// values when they are many (a tile of sky holds 65,536), and the values need not be stored: the tile statistics
// compute each deviation from the sky level as the pass reads it. None when the bracket misses the middle or holds
// too much (rare: a bad sample), and the caller selects among all the values instead. The result never depends on
// the sample, only the speed does. For n of at least SampledMedianMin.
inline constexpr std::size_t SampledMedianMin = 4096;

template <typename ValueAt> std::optional<double> SampledMedian(std::size_t n, const ValueAt& valueAt) {
    constexpr std::size_t SampleSize = 1024; // values sampled to place the bracket
    constexpr std::size_t SampleMargin = 32; // sample ranks either side of the median's estimated rank
    constexpr std::size_t MiddleShare = 8;   // the bracket may hold at most 1 / MiddleShare of the values
    if (n < SampledMedianMin) {
        return std::nullopt;
    }
    const std::size_t k = n / 2;
    const bool even = n % 2 == 0;
    std::array<double, SampleSize> sample;
    for (std::size_t i = 0; i < SampleSize; ++i) {
        sample[i] = valueAt(i * n / SampleSize);
    }
    const std::size_t rank = k * SampleSize / n;
    const std::size_t lowRank = rank > SampleMargin ? rank - SampleMargin : 0;
    const std::size_t highRank = std::min(SampleSize - 1, rank + SampleMargin);
    std::nth_element(sample.begin(), sample.begin() + lowRank, sample.end(), NanOrder{});
    const double low = sample[lowRank];
    std::nth_element(sample.begin() + lowRank, sample.begin() + highRank, sample.end(), NanOrder{});
    const double high = sample[highRank];
    if (std::isnan(low)) {
        return std::nullopt; // mostly NaN: a bracket cannot be told from the NaN below it
    }

    std::vector<double> middle(n / MiddleShare + 1);
    const std::size_t capacity = middle.size() - 1;
    std::size_t below = 0;
    std::size_t inside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Branch-free: every value is written and kept only when inside. NaN fails both comparisons with low and
        // counts as below, as in NanOrder.
        const double value = valueAt(i);
        const bool under = !(value >= low);
        const bool over = value > high;
        middle[inside] = value;
        inside += !(under || over);
        below += under;
        if (inside == capacity) {
            return std::nullopt;
        }
    }
    const std::size_t first = even ? k - 1 : k; // the lowest rank the median needs
    if (first < below || k >= below + inside) {
        return std::nullopt;
    }
    // The bracket holds numbers only, so the plain order serves.
    const auto begin = middle.begin();
    const auto at = begin + static_cast<std::ptrdiff_t>(k - below);
    std::nth_element(begin, at, begin + static_cast<std::ptrdiff_t>(inside));
    if (!even) {
        return *at;
    }
    // The values left before `at` have the lower ranks; the largest of them is the lower middle value (k - 1 is at
    // least `below`, so there is one).
    return (*std::max_element(begin, at) + *at) / 2;
}

} // namespace halvorn
