#pragma once

#include "process/GradientTiles.h"

#include <span>
#include <utility>
#include <vector>

namespace halvorn::GradientFit {

// One monomial y^YPower x^XPower of the polynomial surfaces.
struct Term {
    int YPower = 0;
    int XPower = 0;
    bool operator==(const Term&) const = default;
};

// The monomials of a degree, ordered by the power of y and then of x: degree 2 gives 1, x, x², y, xy, y².
// Coefficient arrays follow this order, in the normalised coordinates.
std::vector<Term> Terms(int degree);

// The polynomial of the coefficients (of Terms(degree)) at the normalised point (x, y).
double Evaluate(std::span<const double> coefficients, int degree, double x, double y);

struct PolynomialFit {
    std::vector<double> Coefficients;
    TileMask Inliers; // the tiles the last fit used
};

// A least-squares polynomial through the levels of the masked tiles, refitted up to six times on the tiles within
// 2.5 sigma of the residuals' median.
PolynomialFit FitPolynomial(std::span<const double> levels, const TileMask& mask, std::span<const double> centresX,
                            std::span<const double> centresY, int width, int height, int degree);

// Solves A x = b (A row-major n x n) by Gauss-Jordan elimination with partial pivoting on A + lambda I, lambda a
// billionth of the largest diagonal element (at least 1e-9): degenerate systems give zeros, never a failure.
std::vector<double> Solve(std::vector<double> matrix, std::vector<double> rightSide);

// A smoothed thin-plate spline through the polynomial's residuals at the inlier tiles, evaluated at every tile
// centre; all zeros with 7 inliers or fewer.
std::vector<double> LocalCorrection(std::span<const double> levels, const TileMask& inliers,
                                    std::span<const double> coefficients, int degree,
                                    std::span<const double> centresX, std::span<const double> centresY, int width,
                                    int height);

} // namespace halvorn::GradientFit
