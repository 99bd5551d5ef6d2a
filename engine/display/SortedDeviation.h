#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <concepts>
#include <span>

namespace halvorn {

// The k-th smallest (counting from 0) of the distances |v - centre| over numbers sorted ascending, computed as
// std::abs(v - centre) in T: what a selection over all the distances would give, without making them. The distances
// fall towards the centre from the left and rise from it to the right, two sorted runs walked together as in a
// merge. The numbers must not be NaN or infinite, nor the centre.
template <std::floating_point T> T SortedDeviationAt(std::span<const T> ascending, T centre, std::size_t k) {
    assert(k < ascending.size() && std::isfinite(centre));
    const std::size_t n = ascending.size();
    std::size_t right =
        static_cast<std::size_t>(std::lower_bound(ascending.begin(), ascending.end(), centre) - ascending.begin());
    std::size_t left = right;
    const auto distance = [&](std::size_t i) { return std::abs(ascending[i] - centre); };
    T found = 0;
    for (std::size_t taken = 0; taken <= k; ++taken) {
        if (right == n || (left > 0 && distance(left - 1) <= distance(right))) {
            found = distance(--left);
        } else {
            found = distance(right++);
        }
    }
    return found;
}

} // namespace halvorn
