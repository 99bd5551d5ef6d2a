#pragma once

#include <cmath>
#include <limits>

namespace halvorn {

// A double as a 32-bit int the way the editor's geometry wants it: truncated, NaN gives 0, and values beyond the
// range give the nearest end instead of undefined behaviour.
inline int SaturatingInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<int>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

} // namespace halvorn
