/*
 * Answers which panel pixel a canvas pixel reads, mixing exact traces with cheap interpolation.
 * The constructor first traces every node, then compares interpolated points with exact ones, and
 * last marks the cells that fail. That order matters, because the comparison reads the finished
 * nodes. At then needs one look at a cell's mark to choose between Trace and Interpolate.
 */
#include "mosaic/PanelSourceGrid.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn {

// The panel must have a solution, as its Plate is dereferenced here. Cell counts round up so the
// last node reaches the last pixel: a width of 17 needs one cell, with nodes at 0 and 16, and a
// width of 18 needs two. A width of 1 still gets one cell. The node and mark arrays are sized from
// these counts, so the counts must be declared before them.
PanelSourceGrid::PanelSourceGrid(const MosaicPanel& panel, const MosaicLayout& layout, int x0, int y0, int width,
                                 int height)
    : m_panel(panel), m_layout(layout), m_wcs(panel.Plate->ToWcs()), m_x0(x0), m_y0(y0),
      m_cellColumns(std::max(1, (width - 1 + CellSize - 1) / CellSize)),
      m_cellRows(std::max(1, (height - 1 + CellSize - 1) / CellSize)),
      m_nodes(static_cast<std::size_t>(m_cellColumns + 1) * (m_cellRows + 1)),
      m_exactCells(static_cast<std::size_t>(m_cellColumns) * m_cellRows, 0) {
    const int nodeColumns = m_cellColumns + 1;
    // Each task writes its own row of nodes, so no locking is needed.
    tbb::parallel_for(0, m_cellRows + 1, [&](int nodeRow) {
        for (int nodeColumn = 0; nodeColumn < nodeColumns; ++nodeColumn) {
            const std::optional<PixelPoint> source = Trace(m_x0 + nodeColumn * CellSize, m_y0 + nodeRow * CellSize);
            m_nodes[static_cast<std::size_t>(nodeRow) * nodeColumns + nodeColumn] = {source.value_or(PixelPoint{}),
                                                                                     source.has_value()};
        }
    });
    // Bilinear interpolation is exact on a cell's nodes and strays most at its centre and at its sides' middles
    // (a saddle, u² - v², strays only at the sides); each side is shared, so it marks both its cells.
    const auto mark = [&](int cellColumn, int cellRow) {
        // A side on the grid's outer border has a cell on one side only; the range check drops the
        // absent neighbour.
        if (cellColumn >= 0 && cellColumn < m_cellColumns && cellRow >= 0 && cellRow < m_cellRows) {
            m_exactCells[static_cast<std::size_t>(cellRow) * m_cellColumns + cellColumn] = 1;
        }
    };
    // One entry per horizontal side, hence the extra row. The elements are char because
    // vector<bool> packs its flags into shared words, which parallel writes to neighbouring
    // entries would corrupt.
    std::vector<char> straysBelow(static_cast<std::size_t>(m_cellColumns) * (m_cellRows + 1), 0);
    std::vector<char> straysLeft(static_cast<std::size_t>(m_cellColumns + 1) * m_cellRows, 0);
    tbb::parallel_for(0, m_cellRows + 1, [&](int cellRow) {
        for (int cellColumn = 0; cellColumn <= m_cellColumns; ++cellColumn) {
            if (cellColumn < m_cellColumns) {
                // The last row of sides has no cell beyond it, so it is measured as the far side
                // of the last cell: with 3 rows of cells, side row 3 is tested in cell row 2 at
                // fraction 1.
                const int row = std::min(cellRow, m_cellRows - 1);
                straysBelow[static_cast<std::size_t>(cellRow) * m_cellColumns + cellColumn] =
                    Strays(cellColumn, row, 0.5, cellRow == m_cellRows ? 1 : 0);
            }
            if (cellRow < m_cellRows) {
                const int column = std::min(cellColumn, m_cellColumns - 1);
                straysLeft[static_cast<std::size_t>(cellRow) * (m_cellColumns + 1) + cellColumn] =
                    Strays(column, cellRow, cellColumn == m_cellColumns ? 1 : 0, 0.5);
                // A centre concerns its own cell alone, so it can be marked directly. Sides are
                // only noted here, as marking them would write to cells that another task may be
                // writing.
                if (cellColumn < m_cellColumns && Strays(cellColumn, cellRow, 0.5, 0.5)) {
                    m_exactCells[static_cast<std::size_t>(cellRow) * m_cellColumns + cellColumn] = 1;
                }
            }
        }
    });
    // Runs on one thread once every side has been tested, since a side marks cells in two rows or
    // two columns.
    for (int cellRow = 0; cellRow <= m_cellRows; ++cellRow) {
        for (int cellColumn = 0; cellColumn <= m_cellColumns; ++cellColumn) {
            if (cellColumn < m_cellColumns &&
                straysBelow[static_cast<std::size_t>(cellRow) * m_cellColumns + cellColumn]) {
                mark(cellColumn, cellRow - 1);
                mark(cellColumn, cellRow);
            }
            if (cellRow < m_cellRows &&
                straysLeft[static_cast<std::size_t>(cellRow) * (m_cellColumns + 1) + cellColumn]) {
                mark(cellColumn - 1, cellRow);
                mark(cellColumn, cellRow);
            }
        }
    }
}

// Goes from canvas to sky to panel: the panel's refinement is undone first, because the layout's
// projection expects unrefined canvas positions.
std::optional<PixelPoint> PanelSourceGrid::Trace(double x, double y) const {
    const PixelPoint canvas = m_panel.InverseCanvasRefinement(x, y);
    const SkyPoint sky = m_layout.MosaicPixelToSky(canvas.X, canvas.Y);
    return m_wcs.SkyToPixel(sky.Ra, sky.Dec);
}

const PanelSourceGrid::Node& PanelSourceGrid::NodeAt(int nodeColumn, int nodeRow) const {
    // A row of nodes is one longer than a row of cells, so this stride differs from the one used
    // for the marks.
    return m_nodes[static_cast<std::size_t>(nodeRow) * (m_cellColumns + 1) + nodeColumn];
}

std::optional<PixelPoint> PanelSourceGrid::Interpolate(int cellColumn, int cellRow, double fx, double fy) const {
    const Node& n00 = NodeAt(cellColumn, cellRow);
    const Node& n10 = NodeAt(cellColumn + 1, cellRow);
    const Node& n01 = NodeAt(cellColumn, cellRow + 1);
    const Node& n11 = NodeAt(cellColumn + 1, cellRow + 1);
    // All four nodes are required even where a weight is 0, since an unplaced node holds a default
    // point instead of a position.
    if (!(n00.Placed && n10.Placed && n01.Placed && n11.Placed)) {
        return std::nullopt;
    }
    // The weights sum to 1: at fractions 0.25 and 0.5 they are 0.375, 0.125, 0.375 and 0.125.
    const double w00 = (1 - fx) * (1 - fy);
    const double w10 = fx * (1 - fy);
    const double w01 = (1 - fx) * fy;
    const double w11 = fx * fy;
    return PixelPoint{w00 * n00.Source.X + w10 * n10.Source.X + w01 * n01.Source.X + w11 * n11.Source.X,
                      w00 * n00.Source.Y + w10 * n10.Source.Y + w01 * n01.Source.Y + w11 * n11.Source.Y};
}

bool PanelSourceGrid::Strays(int cellColumn, int cellRow, double fx, double fy) const {
    const std::optional<PixelPoint> interpolated = Interpolate(cellColumn, cellRow, fx, fy);
    if (!interpolated) {
        // With a node unplaced there is nothing to interpolate, so the cell is handed to exact
        // tracing, which may still place some of its pixels.
        return true;
    }
    const std::optional<PixelPoint> exact =
        Trace(m_x0 + (cellColumn + fx) * CellSize, m_y0 + (cellRow + fy) * CellSize);
    // The larger of the two axis errors is compared, not the distance: 0.004 off in both X and Y
    // passes, though the distance is about 0.0057.
    return !exact || std::max(std::abs(exact->X - interpolated->X), std::abs(exact->Y - interpolated->Y)) > Tolerance;
}

// Expects offsets from the grid's origin, not negative and inside the rectangle it was built for;
// they are not checked.
std::optional<PixelPoint> PanelSourceGrid::At(int column, int row) const {
    // A pixel on the grid's last node would fall into a cell that does not exist. At a width of
    // 17, column 16 divides to cell 1 and is brought back to cell 0, where its fraction is 1.
    const int cellColumn = std::min(column / CellSize, m_cellColumns - 1);
    const int cellRow = std::min(row / CellSize, m_cellRows - 1);
    if (m_exactCells[static_cast<std::size_t>(cellRow) * m_cellColumns + cellColumn]) {
        return Trace(m_x0 + column, m_y0 + row);
    }
    // The fraction is the offset within the cell: column 37 lies in cell 2 at 5/16, or 0.3125,
    // when that cell exists.
    return Interpolate(cellColumn, cellRow, static_cast<double>(column - cellColumn * CellSize) / CellSize,
                       static_cast<double>(row - cellRow * CellSize) / CellSize);
}

int PanelSourceGrid::ExactCellCount() const {
    // Marks are stored as exactly 0 or 1, which is what makes counting the ones sufficient.
    return static_cast<int>(std::count(m_exactCells.begin(), m_exactCells.end(), 1));
}

} // namespace halvorn
