#pragma once

#include "sky/PlateSolution.h"

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {

// A solved stack cut into two overlapping halves along its longer side, each half written with the stack's own TAN
// projection and its reference pixel moved by the cut, as an astropy cutout writes one: the mosaic tests stitch the
// halves and hold the mosaic to the stack, star by star.
struct StackHalves {
    std::filesystem::path Stack;  // the whole stack, with its solution's cards
    std::filesystem::path First;  // the half that starts at the stack's first row (or column)
    std::filesystem::path Second; // the half that ends at its last
};

// Writes the stack (its planes, or its one data plane) and its halves into `folder`; the halves share `overlap` of a
// half. The header keeps the stack's OBJECT; each half's FILTER names it ("half 1", "half 2").
StackHalves CutIntoHalves(const std::filesystem::path& stack, const PlateSolution& plate,
                          const std::filesystem::path& folder, double overlap = 1.0 / 3);

// A generated mono stack of 600 x 900 pixels at 2" per pixel: 260 stars on a sky of 0.1 with noise, solved by a TAN
// projection of either parity (mirrored: its CD determinant above 0, as the smart telescopes' stacks have), written
// to `path` with its cards. Returns its solution.
PlateSolution WriteGeneratedStack(const std::filesystem::path& path, bool mirrored);

// How the stack's stars land in a mosaic of its halves, through the mosaic's written WCS: each isolated star of the
// stack is centroided there, taken to the sky by the stack's solution and back onto the mosaic by the mosaic's, and
// centroided again; the distances in mosaic pixels. Stars within 5 % of the stack's edges (the edge crop takes
// them) and stars with a neighbour inside their window are not measured. KeptFraction is the mosaic's data pixels over the stack's.
struct StarPlacement {
    int Stars = 0;
    double LargestPx = 0;
    double MedianPx = 0;
    double KeptFraction = 0;

    std::string ToString() const;
};

StarPlacement MeasureStarPlacement(const std::filesystem::path& stack, const std::filesystem::path& mosaic);

} // namespace halvorn::testing
