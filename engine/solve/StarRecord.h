#pragma once

#include <cstdint>
#include <string>

namespace halvorn {

// One star of the star database as the file stores it: its direction as a unit vector in equatorial coordinates
// and a brightness key.
struct StarRecord {
    float X = 0; // cos Dec cos RA
    float Y = 0; // cos Dec sin RA
    float Z = 0; // sin Dec
    // Brightness key, smaller for brighter stars: millimagnitudes as the database builder writes them. Only its
    // order matters to the solver.
    std::int16_t Mag = 0;
    std::uint16_t Reserved = 0; // not read

    bool operator==(const StarRecord&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
