#pragma once

#include <cmath>

namespace halvorn {

// Rounds to the nearest whole number, halves to the even one, whatever rounding mode the thread runs with: the
// rounding of numbers people compare with other programs' (sizes, counts, slider steps).
inline double RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double rest = value - floor;
    if (rest > 0.5) {
        return floor + 1;
    }
    if (rest < 0.5) {
        return floor;
    }
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

} // namespace halvorn
