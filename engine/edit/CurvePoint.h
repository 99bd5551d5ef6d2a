#pragma once

#include <cstddef>
#include <string>

namespace halvorn {

// One control point of a tone curve: a display value in (X) and the display value out (Y), both 0..1 once a curve
// has taken the point in.
struct CurvePoint {
    double X = 0;
    double Y = 0;

    // NaN equals NaN, so a point equals its own copy whatever it holds.
    bool operator==(const CurvePoint& other) const;
    std::size_t Hash() const;
    std::string ToString() const;
};

} // namespace halvorn
