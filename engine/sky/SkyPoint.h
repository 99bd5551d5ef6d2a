#pragma once

#include <string>

namespace halvorn {

// A direction on the celestial sphere in radians: Ra in [0, 2 pi) and Dec in [-pi/2, pi/2] when made by the
// sky geometry.
struct SkyPoint {
    double Ra = 0;  // right ascension, radians
    double Dec = 0; // declination, radians

    bool operator==(const SkyPoint&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
