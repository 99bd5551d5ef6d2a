#pragma once

#include <span>

namespace halvorn {

// Order statistics of float samples in place. Comparisons use NanOrder (NaN below every number). Both functions
// reorder the array.
struct Select {
    // The p-th percentile with linear interpolation between the two neighbouring order statistics: for n values,
    // x = (n - 1) p / 100 and the result lies between the floor(x)-th and ceil(x)-th smallest. 0 for no values.
    // The percent is held to 0 ... 100 (NaN counts as 0).
    static double Percentile(std::span<float> values, double percent);

    // The k-th smallest value (counting from 0): quickselect with Hoare partitioning and a pivot drawn from a
    // generator seeded anew on every call, so the same input always ends in the same order. k must lie inside the
    // array (std::out_of_range otherwise).
    static float NthElement(std::span<float> values, int k);
};

} // namespace halvorn
