/*
 * Fits a plane and a bowl to the star-size map and reads tilt, edges, direction and roundness from
 * the coefficients. Fit places each cell with a value in the u, v frame, LeastSquares sums the
 * normal equations for a given basis, and Solve eliminates them. A failed four-term fit gives no
 * shape, while a failed five-term fit only leaves the shape not round.
 */
#include "measure/FieldMapper.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>
#include <utility>

// The surface fits of the star-size map.
namespace halvorn {

namespace {

constexpr int MinPoints = 8;
constexpr double SmallestPivot = 1e-12;
// The bowl is round when its weaker axis holds at least this share of the summed curvature.
constexpr double RoundShare = 0.3;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;

struct Point {
    double U = 0;
    double V = 0;
    double Value = 0;
};

// Least squares over the points with the given basis functions, through the normal equations.
template <std::size_t N, typename Basis>
std::optional<std::vector<double>> LeastSquares(const std::vector<Point>& points, Basis basis) {
    std::array<double, N * N> matrix{};
    std::array<double, N> right{};
    for (const auto& point : points) {
        const std::array<double, N> f = basis(point.U, point.V);
        for (std::size_t i = 0; i < N; ++i) {
            for (std::size_t j = 0; j < N; ++j) {
                matrix[i * N + j] += f[i] * f[j];
            }
            right[i] += f[i] * point.Value;
        }
    }
    return FieldMapper::Solve(matrix, right);
}

int Sign(double x) {
    return (x > 0) - (x < 0);
}

} // namespace

std::optional<std::vector<double>> FieldMapper::Solve(std::span<const double> matrix,
                                                      std::span<const double> rightSide) {
    const std::size_t n = rightSide.size();
    if (matrix.size() != n * n) {
        throw std::invalid_argument(
            fmt::format("A system of {} unknowns needs {} matrix entries, not {}", n, n * n, matrix.size()));
    }
    std::vector<double> a(matrix.begin(), matrix.end());
    std::vector<double> b(rightSide.begin(), rightSide.end());
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        for (std::size_t r = k + 1; r < n; ++r) {
            if (std::abs(a[r * n + k]) > std::abs(a[pivot * n + k])) {
                pivot = r;
            }
        }
        // Also refuses a NaN pivot.
        if (!(std::abs(a[pivot * n + k]) >= SmallestPivot)) {
            return std::nullopt;
        }
        if (pivot != k) {
            for (std::size_t c = 0; c < n; ++c) {
                std::swap(a[k * n + c], a[pivot * n + c]);
            }
            std::swap(b[k], b[pivot]);
        }
        // Copied first, because the loop below turns the pivot entry itself into 1.
        const double p = a[k * n + k];
        for (std::size_t c = 0; c < n; ++c) {
            a[k * n + c] /= p;
        }
        b[k] /= p;
        // Clearing the column above the pivot as well as below leaves the identity matrix, so b
        // ends as the solution without back substitution. Only rows are swapped, so the unknowns
        // keep their order.
        for (std::size_t r = 0; r < n; ++r) {
            const double factor = a[r * n + k];
            if (r == k || factor == 0) {
                continue;
            }
            for (std::size_t c = 0; c < n; ++c) {
                a[r * n + c] -= factor * a[k * n + c];
            }
            b[r] -= factor * b[k];
        }
    }
    return b;
}

std::optional<FieldMapper::Shape> FieldMapper::Fit(std::span<const double> cells, int cols, int rows, double median) {
    if (cols < 1 || rows < 1 || cells.size() != static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows)) {
        throw std::invalid_argument(fmt::format("A {} x {} map needs {} cells, not {}", cols, rows,
                                                static_cast<long long>(cols) * rows, cells.size()));
    }
    std::vector<Point> points;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const double value =
                cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(j)];
            // Only NaN marks a missing cell here; a 0 would be fitted as a real size, so callers
            // must convert it first, as Combine does through Cells.
            if (std::isnan(value)) {
                continue;
            }
            points.push_back({.U = cols < 2 ? 0.0 : 2.0 * j / (cols - 1) - 1,
                              .V = rows < 2 ? 0.0 : 1 - 2.0 * i / (rows - 1),
                              .Value = value});
        }
    }
    if (points.size() < static_cast<std::size_t>(MinPoints) || !(median > 0)) {
        return std::nullopt;
    }
    const auto bowl = LeastSquares<4>(points, [](double u, double v) {
        return std::array<double, 4>{1, u, v, u * u + v * v};
    });
    if (!bowl) {
        return std::nullopt;
    }
    // With two rows v^2 is 1 in every cell and cannot be told from the constant term, so this fit
    // is singular and round stays false, though the bowl fit may succeed.
    const auto axes = LeastSquares<5>(points, [](double u, double v) {
        return std::array<double, 5>{1, u, v, u * u, v * v};
    });
    bool round = false;
    if (axes) {
        const double p = (*axes)[3];
        const double q = (*axes)[4];
        // Curvatures of 0.06 and 0.03 are round, as 0.03 >= 0.3 x 0.09 = 0.027; 0.06 and 0.02 are
        // not, as 0.02 < 0.024. Opposite signs, a saddle, never are.
        round = Sign(p) == Sign(q) && std::min(std::abs(p), std::abs(q)) >= RoundShare * std::abs(p + q);
    }
    const double b = (*bowl)[1];
    const double c = (*bowl)[2];
    const double d = (*bowl)[3];
    // Along the slope the coordinate runs from -1 to 1, hence the 2 in Tilt: b = 0.05, c = 0 and
    // median 1 give 0.1. At a corner u^2 + v^2 is 2, hence the 2 in Edges.
    return Shape{.Tilt = 2 * std::sqrt(b * b + c * c) / median,
                 .Edges = 2 * d / median,
                 .Angle = std::atan2(c, b) * DegreesPerRadian,
                 .Round = round};
}

} // namespace halvorn
