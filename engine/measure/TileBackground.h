#pragma once

#include <string>
#include <vector>

namespace halvorn {

// A coarse grid of sky level and sky noise over square tiles of a picture's data plane. Tile (r, c) covers columns
// c * TileSize ... (c + 1) * TileSize - 1 and rows r * TileSize ... (r + 1) * TileSize - 1, cut at the picture's
// edge, so the last row and column of tiles may be narrower. A picture without samples has an empty grid.
struct TileBackground {
    std::vector<float> Medians{}; // median of each tile, row-major, Rows x Cols, in sample units
    std::vector<float> Noise{};   // robust noise of each tile (1.4826 x MAD), raised to the grid's floor; same layout
    int Rows = 0;                 // ceil(height / TileSize)
    int Cols = 0;                 // ceil(width / TileSize)
    int TileSize = 0;             // tile side, pixels

    bool operator==(const TileBackground&) const = default;

    std::string ToString() const;
};

} // namespace halvorn
