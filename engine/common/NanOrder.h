#pragma once

#include <cmath>
#include <concepts>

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
};

} // namespace halvorn
