#pragma once

#include <string>

namespace halvorn {

// Standard coordinates on the plane of a projection about a tangent point, in radians: Xi grows toward increasing
// right ascension (east), Eta toward increasing declination (north).
struct PlanePoint {
    double Xi = 0;
    double Eta = 0;

    bool operator==(const PlanePoint&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
