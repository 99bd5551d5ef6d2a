#pragma once

#include "solve/SolverExtractor.h"

#include <cstddef>
#include <vector>

namespace halvorn {

// The detection threshold of one binned picture on a lattice of knots every 8 binned pixels: the sky model is
// evaluated exactly only at the knots, and linearly between them, which is far cheaper than a spline per pixel and
// follows the smooth model closely. Knot (i, j) sits at row min(h - 1, 8i) and column min(w - 1, 8j).
class SolverExtractor::Knots {
public:
    static constexpr int Spacing = 8;

    Knots(const Background& background, int binnedWidth, int binnedHeight, double sigma);

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }

    // Threshold (sigma x noise + level), noise and level at every knot column, at one binned row.
    struct RowValues {
        std::vector<float> Threshold;
        std::vector<float> Noise;
        std::vector<float> Level;
    };
    // The three grids at binned row y, linear between the knot rows around it.
    void Row(int y, RowValues& values) const;

private:
    std::size_t Index(int row, int column) const { return static_cast<std::size_t>(row) * m_columns + column; }

    int m_columns;
    int m_rows;
    int m_height;
    std::vector<float> m_threshold;
    std::vector<float> m_noise;
    std::vector<float> m_level;
};

} // namespace halvorn
