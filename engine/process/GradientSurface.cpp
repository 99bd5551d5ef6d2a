/*
 * Renders a fitted background to pixels: the polynomial, plus a grid of corrections at the tile
 * centres, interpolated between them, when there is one. Bracket finds the two centres around a
 * position and the weight of the upper one. Render works out the column brackets once, then fills
 * the rows in parallel; threads share only data they read and write separate rows.
 */
#include "process/GradientSurface.h"

#include "process/GradientTiles.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

namespace halvorn::GradientFit {

Bracketing Bracket(const std::vector<double>& centres, double value) {
    const int count = static_cast<int>(centres.size());
    if (count < 2) {
        return {};
    }
    if (value <= centres.front()) {
        // Before the first centre, and likewise past the last, the edge value is held instead of
        // extrapolated.
        return {.Lower = 0, .Upper = 1, .Fraction = 0};
    }
    if (value >= centres.back()) {
        // The last pair with full weight on its upper end, so both indices stay inside the grid.
        return {.Lower = count - 2, .Upper = count - 1, .Fraction = 1};
    }
    // Needs ascending centres. The value lies strictly between the outer ones here, so a lower
    // neighbour exists: with centres 10 and 30, a value of 15 gives indices 0 and 1 and fraction
    // 0.25.
    const auto above = std::upper_bound(centres.begin(), centres.end(), value);
    const int upper = static_cast<int>(above - centres.begin());
    const int lower = upper - 1;
    const double span = centres[upper] - centres[lower];
    const double fraction = span > 0 ? (value - centres[lower]) / span : 0;
    return {.Lower = lower, .Upper = upper, .Fraction = std::clamp(fraction, 0.0, 1.0)};
}

std::vector<float> Surface::Render(int width, int height) const {
    std::vector<float> plane(static_cast<std::size_t>(width) * height);
    const int columns = static_cast<int>(CentresX.size());
    std::vector<Bracketing> columnBrackets(static_cast<std::size_t>(width));
    std::vector<double> normalX(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        columnBrackets[static_cast<std::size_t>(x)] = Bracket(CentresX, x);
        normalX[static_cast<std::size_t>(x)] = Normal(x, width);
    }
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        // Allocated inside the task, so no two threads share this scratch space.
        std::vector<double> byXPower(static_cast<std::size_t>(Degree) + 1);
        for (int y = rows.begin(); y != rows.end(); ++y) {
            // The y powers folded into one coefficient per power of x, then each column by Horner's rule.
            std::fill(byXPower.begin(), byXPower.end(), 0.0);
            const double ny = Normal(y, height);
            double yPower = 1;
            std::size_t t = 0;
            for (int i = 0; i <= Degree; ++i) {
                for (int j = 0; j <= Degree - i; ++j) {
                    // Follows the order of Terms. For degree 2 the constant slot collects c0 + c3
                    // y + c5 y², the x slot c1 + c4 y, and the x² slot c2.
                    byXPower[static_cast<std::size_t>(j)] += Coefficients[t++] * yPower;
                }
                yPower *= ny;
            }
            const Bracketing rowBracket = Bracket(CentresY, y);
            float* line = plane.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                const double nx = normalX[static_cast<std::size_t>(x)];
                double value = byXPower[static_cast<std::size_t>(Degree)];
                for (int j = Degree - 1; j >= 0; --j) {
                    value = value * nx + byXPower[static_cast<std::size_t>(j)];
                }
                if (LocalGrid) {
                    const Bracketing& c = columnBrackets[static_cast<std::size_t>(x)];
                    const auto at = [&](int row, int column) {
                        return (*LocalGrid)[static_cast<std::size_t>(row * columns + column)];
                    };
                    // Blends along x on the two neighbouring tile rows first, then between those
                    // rows along y.
                    const double lower = at(rowBracket.Lower, c.Lower) * (1 - c.Fraction) +
                                         at(rowBracket.Lower, c.Upper) * c.Fraction;
                    const double upper = at(rowBracket.Upper, c.Lower) * (1 - c.Fraction) +
                                         at(rowBracket.Upper, c.Upper) * c.Fraction;
                    value += lower * (1 - rowBracket.Fraction) + upper * rowBracket.Fraction;
                }
                // Both parts are summed in double and rounded to float once.
                line[x] = static_cast<float>(value);
            }
        }
    });
    return plane;
}

} // namespace halvorn::GradientFit
