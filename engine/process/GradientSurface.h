#pragma once

#include <optional>
#include <vector>

namespace halvorn::GradientFit {

// The fitted background of one plane: a polynomial in the normalised coordinates, plus (with the local option) a
// grid of spline corrections at the tile centres, interpolated bilinearly between them and held flat beyond them.
struct Surface {
    int Degree = 1;                          // 1..4
    std::vector<double> Coefficients;        // in the order of Terms(Degree)
    std::optional<std::vector<double>> LocalGrid; // TilesY x TilesX corrections at the tile centres, row-major
    std::vector<double> CentresX;            // pixel x of each tile column's centre
    std::vector<double> CentresY;            // pixel y of each tile row's centre

    // The surface at every pixel of a width x height plane (a parallel loop over rows).
    std::vector<float> Render(int width, int height) const;
};

// The two neighbouring tile centres around a coordinate and the fraction between them (clamped to 0..1).
struct Bracketing {
    int Lower = 0;
    int Upper = 0;
    double Fraction = 0;
};
Bracketing Bracket(const std::vector<double>& centres, double value);

} // namespace halvorn::GradientFit
