#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <span>

namespace halvorn {

// The one total order for sorting, selecting and taking medians of samples that may be NaN: NaN sorts below every
// number (and equal to another NaN); numbers keep their ordinary order. Unlike operator<, it is a strict weak order
// whatever the data, so std::sort, std::nth_element and the selections stay well-defined on NaN planes.
struct NanOrder {
    template <std::floating_point T> static bool Less(T a, T b) noexcept {
        if (std::isnan(b)) {
            return false;
        }
        return std::isnan(a) || a < b;
    }

    // The larger of two values in this order: a number wins over NaN.
    template <std::floating_point T> static T Max(T a, T b) noexcept { return Less(a, b) ? b : a; }

    // Lets the order serve directly as a comparator: std::sort(begin, end, NanOrder{}).
    template <std::floating_point T> bool operator()(T a, T b) const noexcept { return Less(a, b); }

    // The upper median in this order: the value at index count / 2, 0 for no values. Reorders the values. The
    // measurements take it as Stats::UpperMedian; areas below them (the solver) call it here.
    template <std::floating_point T> static T UpperMedian(std::span<T> values) {
        if (values.empty()) {
            return 0;
        }
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end(), NanOrder{});
        return *middle;
    }
};

} // namespace halvorn
