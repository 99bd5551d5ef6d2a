#pragma once

#include "measure/Grid.h"

#include <span>
#include <vector>

namespace halvorn {

// Helpers over cell grids such as a frame's tile background map: a percentile, the per-cell median of several
// grids, the residual glow of one grid against a reference grid, and a small linear solver. Stateless.
struct GridOps {
    // The p-th percentile (p in percent) with linear interpolation between the two neighbouring sorted values:
    // h = (n - 1) p / 100 between the floor(h)-th and ceil(h)-th smallest. 0 for no values. NaN sorts below every
    // number.
    static double Percentile(std::span<const double> values, double percent);

    // A new grid of the first grid's size whose every cell is the median (the mean of the two middle values for an
    // even count) of that cell over all the grids. Throws std::invalid_argument for no grids or grids of different
    // sizes.
    static Grid Median(std::span<const Grid> grids);

    // The part of a frame's grid that a smooth field plus the reference pattern does not explain, per cell (NaN
    // where undefined). The frame is fitted by least squares on a quadratic surface, the reference and the
    // reference's two slopes; the fit is then repeated without the brightest fifth of the cells, where glow sits,
    // and each cell's residual is the median of the residuals of its 3 x 3 neighbourhood. A cell is valid when the
    // frame and the reference are finite there; below 20 valid cells, or when the fit has no unique solution,
    // every residual is NaN. Throws std::invalid_argument when either span does not hold rows x cols values.
    static std::vector<double> FitResidual(std::span<const float> frame, std::span<const float> reference, int rows,
                                           int cols);

    // The solution x of matrix x = rhs for an n x n matrix given row-major (n x n values) and n right-hand values,
    // by Gauss-Jordan elimination with partial pivoting; n zeros when a pivot falls below 1e-12 in magnitude.
    // Throws std::invalid_argument when the matrix does not hold n x n values.
    static std::vector<double> Solve(std::span<const double> matrix, std::span<const double> rhs);
};

} // namespace halvorn
