#pragma once

#include <string>

namespace halvorn {

// A star as the blind plate solver takes it: a position on the picture (0-based pixels, centres at integer values,
// rows in stored order) and a brightness measure in any unit, larger for brighter stars.
struct SolveStar {
    double X = 0;    // column, pixels
    double Y = 0;    // row, pixels
    double Flux = 0; // brightness key: only its order matters

    bool operator==(const SolveStar&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
