#pragma once

#include "solve/SolverExtractor.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace halvorn {

// The sky model of one binned picture: a level and a noise per tile, on a grid of about tileSize binned pixels,
// evaluated anywhere by cubic interpolation between the tile centres.
//
// A tile's level is the clipped median of sparse samples, each first moved to the tile centre along the tile's
// own slopes, so a gradient does not bias it; the noise comes from pixel-to-pixel differences, which a smooth sky
// and most stars do not disturb. The level is then corrected from a tile average to a value at the tile centre.
class SolverExtractor::Background {
public:
    // The model of a binnedWidth x binnedHeight picture (row-major).
    Background(std::span<const std::uint32_t> binned, int binnedWidth, int binnedHeight, int tileSize);

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    float TileWidth() const { return m_tileWidth; }   // binned width / Columns
    float TileHeight() const { return m_tileHeight; } // binned height / Rows
    // Row by row, Columns x Rows values: the level at each tile centre and each tile's noise (at least 1).
    const std::vector<float>& Levels() const { return m_levels; }
    const std::vector<float>& Noises() const { return m_noises; }

    // The binned rows [first, last) of tile row ty, and the columns of tile column tx.
    std::pair<int, int> TileRows(int ty) const;
    std::pair<int, int> TileColumns(int tx) const;

    // The level and the noise (at least 1) of every tile column at binned row y.
    struct RowValues {
        std::vector<double> Levels;
        std::vector<double> Noises;
    };
    void RowNodes(int y, RowValues& values) const;
    // One such row's nodes evaluated at binned column x.
    double AtX(std::span<const double> nodes, int x) const;

private:
    void EstimateRow(int ty, std::span<const std::uint32_t> binned);
    void Finish();

    int m_width;
    int m_height;
    int m_columns;
    int m_rows;
    float m_tileWidth;
    float m_tileHeight;
    std::vector<float> m_levels;
    std::vector<float> m_noises;
};

} // namespace halvorn
