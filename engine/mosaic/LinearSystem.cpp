/*
 * Solves a small dense linear system in two passes over private copies: elimination brings the
 * matrix to upper triangular form, then back substitution finds the unknowns from the last to the
 * first. For rows (2 1 | 5) and (4 0 | 8) the rows swap, the factor is 0.5, the second row becomes
 * (0 1 | 1), and x is (2, 1).
 */
#include "mosaic/LinearSystem.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

namespace halvorn::MosaicStitcher {

namespace {

constexpr double PivotFloor = 1e-12;

} // namespace

std::optional<std::vector<double>> SolveLinearSystem(std::span<const double> aIn, std::span<const double> bIn) {
    const std::size_t n = bIn.size();
    assert(aIn.size() == n * n);
    std::vector<double> a(aIn.begin(), aIn.end());
    std::vector<double> b(bIn.begin(), bIn.end());
    const auto at = [&](std::size_t row, std::size_t column) -> double& { return a[row * n + column]; };
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t pivot = i;
        for (std::size_t row = i + 1; row < n; ++row) {
            if (std::abs(at(row, i)) > std::abs(at(pivot, i))) {
                pivot = row;
            }
        }
        if (std::abs(at(pivot, i)) < PivotFloor) {
            continue;
        }
        if (pivot != i) {
            for (std::size_t column = 0; column < n; ++column) {
                std::swap(at(i, column), at(pivot, column));
            }
            // The right-hand side must move with its row, or the equations would be mixed up.
            std::swap(b[i], b[pivot]);
        }
        for (std::size_t row = i + 1; row < n; ++row) {
            const double factor = at(row, i) / at(i, i);
            if (factor == 0) {
                continue;
            }
            for (std::size_t column = i; column < n; ++column) {
                at(row, column) -= factor * at(i, column);
            }
            b[row] -= factor * b[i];
        }
    }
    std::vector<double> x(n, 0.0);
    for (std::size_t j = n; j-- > 0;) {
        double sum = b[j];
        for (std::size_t k = j + 1; k < n; ++k) {
            sum -= at(j, k) * x[k];
        }
        // The same floor guards this division: a passed-over unknown becomes 0 and so adds nothing
        // to the rows above.
        x[j] = std::abs(at(j, j)) <= PivotFloor ? 0 : sum / at(j, j);
    }
    // Catches NaN and overflow that reached the solution.
    for (const double value : x) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return x;
}

} // namespace halvorn::MosaicStitcher
