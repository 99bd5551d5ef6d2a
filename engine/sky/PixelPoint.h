#pragma once

#include <string>

namespace halvorn {

// A position on a picture: 0-based pixels with pixel centres at integer values, x along a row and y along the
// rows in stored order (bottom row first).
struct PixelPoint {
    double X = 0; // column, pixels
    double Y = 0; // row, pixels

    bool operator==(const PixelPoint&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
