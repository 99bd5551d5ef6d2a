#include "measure/Select.h"

#include "common/NanOrder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr unsigned PivotSeed = 12345;

} // namespace

double Select::Percentile(std::span<float> values, double percent) {
    const std::size_t n = values.size();
    if (n == 0) {
        return 0;
    }
    const double p = percent >= 0 ? std::min(percent, 100.0) : 0.0;
    const double x = static_cast<double>(n - 1) * p / 100;
    const auto lo = static_cast<std::size_t>(std::floor(x));
    const auto hi = static_cast<std::size_t>(std::ceil(x));
    const float low = NthElement(values, static_cast<int>(lo));
    if (hi == lo) {
        return low;
    }
    // After the selection everything past lo is not below it, so the next order statistic is their minimum.
    const float high =
        *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(lo) + 1, values.end(), NanOrder{});
    return low + (x - static_cast<double>(lo)) * (static_cast<double>(high) - low);
}

float Select::NthElement(std::span<float> values, int k) {
    if (k < 0 || static_cast<std::size_t>(k) >= values.size()) {
        throw std::out_of_range("NthElement: index outside the values");
    }
    std::minstd_rand generator(PivotSeed);
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(values.size()) - 1; // the current range is [lo, hi]
    const std::ptrdiff_t target = k;
    while (lo < hi) {
        std::uniform_int_distribution<std::ptrdiff_t> pick(lo, hi);
        // The pivot goes to the front so the partition below always splits off at least one value: with the pivot
        // elsewhere Hoare's scheme can return the whole range when the pivot is its unique largest value.
        std::swap(values[static_cast<std::size_t>(lo)], values[static_cast<std::size_t>(pick(generator))]);
        const float pivot = values[static_cast<std::size_t>(lo)];
        std::ptrdiff_t i = lo - 1;
        std::ptrdiff_t j = hi + 1;
        // Hoare partition: afterwards [lo, j] holds values not above the pivot and [j + 1, hi] values not below it.
        while (true) {
            do {
                ++i;
            } while (NanOrder::Less(values[static_cast<std::size_t>(i)], pivot));
            do {
                --j;
            } while (NanOrder::Less(pivot, values[static_cast<std::size_t>(j)]));
            if (i >= j) {
                break;
            }
            std::swap(values[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(j)]);
        }
        if (target <= j) {
            hi = j;
        } else {
            lo = j + 1;
        }
    }
    return values[static_cast<std::size_t>(target)];
}

} // namespace halvorn
