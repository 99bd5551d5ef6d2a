#pragma once

#include <cmath>

namespace halvorn {

// Rounds a stored measurement to a number of decimals the way every stored value is rounded: the value times
// 10^decimals to the nearest integer, halves to the even one, then divided back. Magnitudes of 1e16 and more have no
// decimals left and are returned as they are, as are NaN and infinities.
inline double RoundDecimals(double value, int decimals) {
    constexpr double UnroundedFrom = 1e16;
    if (!(std::abs(value) < UnroundedFrom)) {
        return value;
    }
    const double scale = std::pow(10.0, decimals);
    // The default floating-point environment rounds to nearest with ties to even.
    return std::nearbyint(value * scale) / scale;
}

} // namespace halvorn
