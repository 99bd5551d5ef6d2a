#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace halvorn::bench {

// The value a share of the values lie at or under (0.5 the median, 0.95 the 95th percentile); 0 without any.
inline double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

inline double Median(std::vector<double> values) {
    return Percentile(std::move(values), 0.5);
}

} // namespace halvorn::bench
