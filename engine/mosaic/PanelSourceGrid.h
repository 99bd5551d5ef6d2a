#pragma once

#include "mosaic/MosaicLayout.h"
#include "mosaic/MosaicPanel.h"
#include "sky/PixelPoint.h"
#include "sky/Wcs.h"

#include <optional>
#include <vector>

namespace halvorn {

// Where each canvas pixel of a panel's warp reads the panel: the canvas position traced back through the
// distortion and the refinement, the canvas projection and the panel's solution. Tracing costs a dozen sines and
// three distortion steps a pixel, and the mapping is smooth, so it is traced exactly on nodes CellSize canvas pixels
// apart and interpolated bilinearly between them. A cell whose centre, interpolated, lies further than Tolerance from
// its exact trace, or that has a node off the sky, is traced exactly pixel by pixel. Immutable once built; keeps
// references to the panel and the layout, which must outlive it.
class PanelSourceGrid {
public:
    static constexpr int CellSize = 16;        // canvas pixels
    static constexpr double Tolerance = 0.005; // panel pixels

    // The grid over the canvas rectangle of width x height pixels from (x0, y0).
    PanelSourceGrid(const MosaicPanel& panel, const MosaicLayout& layout, int x0, int y0, int width, int height);

    // The panel pixel canvas pixel (x0 + column, y0 + row) reads; none where the panel's solution cannot place it.
    std::optional<PixelPoint> At(int column, int row) const;
    // The exact trace of canvas position (x, y); none where the panel's solution cannot place it.
    std::optional<PixelPoint> Trace(double x, double y) const;
    // Cells traced pixel by pixel.
    int ExactCellCount() const;

private:
    struct Node {
        PixelPoint Source;
        bool Placed = false;
    };

    const Node& NodeAt(int nodeColumn, int nodeRow) const;
    // The bilinear value at fractions (fx, fy) of the cell from its lower-left node; none with a node off the sky.
    std::optional<PixelPoint> Interpolate(int cellColumn, int cellRow, double fx, double fy) const;
    // Whether the interpolated value at those fractions strays from the exact trace by more than Tolerance.
    bool Strays(int cellColumn, int cellRow, double fx, double fy) const;

    const MosaicPanel& m_panel;
    const MosaicLayout& m_layout;
    Wcs m_wcs;
    int m_x0;
    int m_y0;
    int m_cellColumns;
    int m_cellRows;
    std::vector<Node> m_nodes;      // (m_cellColumns + 1) x (m_cellRows + 1), rows of nodes
    std::vector<char> m_exactCells; // m_cellColumns x m_cellRows
};

} // namespace halvorn
