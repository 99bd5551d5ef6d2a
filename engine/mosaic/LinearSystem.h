#pragma once

#include <optional>
#include <span>
#include <vector>

namespace halvorn::MosaicStitcher {

// Solves A x = b for a square matrix A (n x n, row after row; n = b.size()) by Gaussian elimination with partial
// pivoting, on copies. A column whose pivot is below 1e-12 is passed over and its unknown comes out 0, so a panel
// that no overlap constrains keeps its regularised zero instead of failing the whole system. None when the
// solution is not finite. The mosaic's alignment and its equalisation solve their small global systems here.
std::optional<std::vector<double>> SolveLinearSystem(std::span<const double> a, std::span<const double> b);

} // namespace halvorn::MosaicStitcher
