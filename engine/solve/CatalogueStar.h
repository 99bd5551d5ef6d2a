#pragma once

#include <string>

namespace halvorn {

// A star of a plain star catalogue, the input of the star database builder.
struct CatalogueStar {
    double RaDeg = 0;  // right ascension, degrees
    double DecDeg = 0; // declination, degrees, -90 to 90
    double Mag = 0;    // magnitude: smaller is brighter

    bool operator==(const CatalogueStar&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
