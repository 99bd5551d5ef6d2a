#pragma once

#include <string>
#include <vector>

namespace halvorn {

// A grid of float cells held row by row, such as the sky medians of a frame's 256-pixel tiles. Invariant: Values
// holds Rows x Cols cells.
struct Grid {
    std::vector<float> Values; // row-major: cell (row, col) at row * Cols + col
    int Rows = 0;
    int Cols = 0;

    // Takes over an existing array without copying it. Throws std::invalid_argument when the array does not hold
    // rows x cols values or a size is negative.
    static Grid FromArray(std::vector<float> values, int rows, int cols);

    // Cell-wise equality in which NaN equals NaN (a tile without sky is NaN), so a grid equals its own copy.
    bool operator==(const Grid& other) const;
    std::string ToString() const;
};

} // namespace halvorn
