#include "measure/Stats.h"

#include "common/NanOrder.h"
#include "measure/SampledMedian.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

namespace halvorn {

namespace {

constexpr std::size_t MaxBlockSize = 65536;
constexpr std::size_t SmallRange = 16; // ranges this short are simply sorted
} // namespace

double Stats::Median(std::span<double> values) {
    const std::size_t n = values.size();
    if (n == 0) {
        return 0;
    }
    if (const auto median = SampledMedian(n, [&](std::size_t i) { return values[i]; })) {
        return *median;
    }
    const std::size_t k = n / 2;
    const double upper = Select(values, k);
    if (n % 2 == 1) {
        return upper;
    }
    // Select left every value below index k not above values[k]; the largest of them is the lower middle value.
    double lower = values[0];
    for (std::size_t i = 1; i < k; ++i) {
        lower = NanOrder::Max(lower, values[i]);
    }
    return (lower + upper) / 2;
}

double Stats::Median(std::vector<double> values) {
    return Median(std::span<double>(values));
}

double Stats::UpperMedian(std::span<double> values) {
    return values.empty() ? 0 : Select(values, values.size() / 2);
}

float Stats::UpperMedian(std::span<float> values) {
    return NanOrder::UpperMedian(values);
}

double Stats::Select(std::span<double> values, std::size_t k) {
    if (k >= values.size()) {
        throw std::out_of_range("Select: index past the end of the values");
    }
    // NaN sorts below every number, so the NaN values are the smallest: gather them at the front in one pass. The
    // rest is a selection among numbers, where the plain comparison is a valid order.
    const auto numbers = std::partition(values.begin(), values.end(), [](double value) { return std::isnan(value); });
    std::size_t lo = static_cast<std::size_t>(numbers - values.begin());
    if (k < lo) {
        return values[k];
    }
    std::size_t hi = values.size(); // the range still to select in is [lo, hi)
    double* const a = values.data();
    // A median-of-3 pivot makes quadratic inputs rare but not impossible; past a generous number of passes the
    // rest goes to the library's introselect, which cannot degrade.
    int passesLeft = 2 * std::bit_width(values.size()) + 16;
    while (hi - lo > SmallRange) {
        if (passesLeft-- == 0) {
            std::nth_element(a + lo, a + k, a + hi);
            return a[k];
        }
        const double pivot = MedianOf3(a[lo], a[lo + (hi - lo) / 2], a[hi - 1]);
        // Three-way partition in two branch-free sweeps (a mispredicted branch per value would cost more than the
        // sweep itself): first [lo, less) below the pivot, then [less, equal) equal to it and [equal, hi) above.
        std::size_t less = lo;
        for (std::size_t j = lo; j < hi; ++j) {
            const double value = a[j];
            const bool below = value < pivot;
            a[j] = a[less];
            a[less] = value;
            less += below;
        }
        if (k < less) {
            hi = less;
            continue;
        }
        std::size_t equal = less;
        for (std::size_t j = less; j < hi; ++j) {
            const double value = a[j];
            const bool same = !(pivot < value);
            a[j] = a[equal];
            a[equal] = value;
            equal += same;
        }
        if (k < equal) {
            return a[k]; // k lies among the values equal to the pivot
        }
        lo = equal;
    }
    std::sort(a + lo, a + hi);
    return a[k];
}

double Stats::MedianOf3(double a, double b, double c) {
    if (NanOrder::Less(b, a)) {
        std::swap(a, b);
    }
    if (NanOrder::Less(c, b)) {
        b = c;
    }
    return NanOrder::Max(a, b);
}

double Stats::MaxOrZero(std::span<const float> values) {
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, values.size(), MaxBlockSize), 0.0,
        [&](const tbb::blocked_range<std::size_t>& block, double best) {
            // Eight running maxima, compared as floats (exactly as the doubles they stand for), let the compiler
            // use vector compares; a NaN fails each comparison and is skipped.
            constexpr std::size_t Lanes = 8;
            std::array<float, Lanes> lanes{};
            std::size_t i = block.begin();
            for (; i + Lanes <= block.end(); i += Lanes) {
                for (std::size_t lane = 0; lane < Lanes; ++lane) {
                    const float value = values[i + lane];
                    lanes[lane] = value > lanes[lane] ? value : lanes[lane];
                }
            }
            for (; i != block.end(); ++i) {
                lanes[0] = values[i] > lanes[0] ? values[i] : lanes[0];
            }
            for (const float lane : lanes) {
                best = std::max(best, static_cast<double>(lane));
            }
            return best;
        },
        [](double a, double b) { return std::max(a, b); });
}

std::vector<float> Stats::CentralSamples(std::span<const float> pixels, int width, int height, int step, bool skipNaN) {
    std::vector<float> samples;
    for (int y = height / 4; y < 3 * height / 4; y += step) {
        for (int x = width / 4; x < 3 * width / 4; x += step) {
            const float value =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            if (!skipNaN || !std::isnan(value)) {
                samples.push_back(value);
            }
        }
    }
    return samples;
}

} // namespace halvorn
