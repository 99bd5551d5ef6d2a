#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// One 4-connected region of a mask. The box is MinX <= x < MaxX, MinY <= y < MaxY.
struct Region {
    std::optional<std::vector<int>> Pixels{}; // mask indices (y * width + x); none when Count passed the listing limit
    int MinX = 0;                             // first column, inclusive
    int MinY = 0;                             // first row, inclusive
    int MaxX = 0;                             // one past the last column
    int MaxY = 0;                             // one past the last row
    int Count = 0;                            // number of pixels

    bool operator==(const Region&) const = default;

    std::string ToString() const;
};

} // namespace halvorn
