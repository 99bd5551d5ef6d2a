/*
 * Separates the glow in a frame's cell grid from a smooth surface and a reference pattern, and
 * supplies the percentile, median and linear solving around it. FitResidual picks the usable
 * cells, has ResidualFit turn each into a row of features, fits twice and smooths what is left.
 * Both fits and the public Solve go through TrySolve, but the fits need its "no solution" answer,
 * which Solve flattens to zeros. Nothing is kept between calls.
 */
#include "measure/GridOps.h"

#include "common/NanOrder.h"
#include "measure/Stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace halvorn {

namespace {

// An absolute limit, not relative to the matrix entries: the 1 x 1 system 1e-13 x = 1e-13 counts
// as singular although x = 1 solves it.
constexpr double SmallestPivot = 1e-12;
// Both the least number of cells for a first fit and the floor for the second, well above the nine
// unknowns.
constexpr int MinValidCells = 20;
constexpr double KeptShare = 0.8; // the second fit leaves out the brightest fifth of the cells
// Must equal the number of terms FeaturesOf lists: 1 constant, 5 surface terms, the reference and
// its 2 slopes. A larger count would leave a zero column and make every fit singular.
constexpr std::size_t FeatureCount = 9;

using Features = std::array<double, FeatureCount>;

// Gauss-Jordan elimination of the augmented n x (n + 1) matrix with partial pivoting; none for a pivot below the
// smallest allowed magnitude.
std::optional<std::vector<double>> TrySolve(std::span<const double> matrix, std::span<const double> rhs) {
    const std::size_t n = rhs.size();
    if (matrix.size() != n * n) {
        throw std::invalid_argument("A linear system of n unknowns needs an n x n matrix");
    }
    const std::size_t width = n + 1;
    // The right-hand side rides along as the last column, so that each row operation below changes
    // both sides of its equation.
    std::vector<double> a(n * width);
    for (std::size_t r = 0; r < n; ++r) {
        std::copy_n(matrix.begin() + static_cast<std::ptrdiff_t>(r * n), n,
                    a.begin() + static_cast<std::ptrdiff_t>(r * width));
        a[r * width + n] = rhs[r];
    }
    for (std::size_t col = 0; col < n; ++col) {
        // Taking the largest remaining entry limits rounding errors and gets past a zero on the
        // diagonal: for rows (0 1 | 2) and (1 0 | 3) the swap gives x = (3, 2) at once.
        std::size_t pivotRow = col;
        for (std::size_t r = col + 1; r < n; ++r) {
            if (std::abs(a[r * width + col]) > std::abs(a[pivotRow * width + col])) {
                pivotRow = r;
            }
        }
        const double pivot = a[pivotRow * width + col];
        // Written as a negation so that a NaN pivot, for which every comparison is false, ends
        // here too.
        if (!(std::abs(pivot) >= SmallestPivot)) {
            return std::nullopt;
        }
        if (pivotRow != col) {
            std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(pivotRow * width),
                             a.begin() + static_cast<std::ptrdiff_t>((pivotRow + 1) * width),
                             a.begin() + static_cast<std::ptrdiff_t>(col * width));
        }
        // The pivot was copied out beforehand because the first division overwrites its cell with
        // 1. Columns to the left are already zero in this row.
        for (std::size_t c = col; c < width; ++c) {
            a[col * width + c] /= pivot;
        }
        // Clearing the column above the diagonal as well as below it leaves the identity matrix,
        // so the last column is the solution without back substitution.
        for (std::size_t r = 0; r < n; ++r) {
            const double factor = a[r * width + col];
            if (r == col || factor == 0) {
                continue;
            }
            for (std::size_t c = col; c < width; ++c) {
                a[r * width + c] -= factor * a[col * width + c];
            }
        }
    }
    std::vector<double> solution(n);
    for (std::size_t r = 0; r < n; ++r) {
        solution[r] = a[r * width + n];
    }
    return solution;
}

void CheckCells(std::span<const float> values, int rows, int cols) {
    if (rows < 0 || cols < 0 ||
        static_cast<std::int64_t>(rows) * static_cast<std::int64_t>(cols) != static_cast<std::int64_t>(values.size())) {
        throw std::invalid_argument("A grid's values must hold rows x cols cells");
    }
}

// The frame's grid against the reference: the features of each cell and the least-squares fits over chosen cells.
class ResidualFit {
public:
    // Keeps views, not copies: both arrays must outlive the object, and both must hold rows x cols
    // values, which FitResidual checks first.
    ResidualFit(std::span<const float> frame, std::span<const float> reference, int rows, int cols)
        : m_frame(frame), m_reference(reference), m_rows(rows), m_cols(cols) {}

    // The bounds come before the read, so Slope may ask for neighbours beyond the edge. The
    // frame's value is not consulted, as slopes come from the reference alone.
    bool ValidReference(int row, int col) const {
        return row >= 0 && row < m_rows && col >= 0 && col < m_cols && std::isfinite(Ref(row, col));
    }
    bool Valid(std::size_t cell) const { return std::isfinite(m_frame[cell]) && std::isfinite(m_reference[cell]); }

    // Expects a cell that passed Valid, since its own reference value enters the features and the
    // one-sided slopes.
    Features FeaturesOf(std::size_t cell, double ref0) const {
        const int row = static_cast<int>(cell / static_cast<std::size_t>(m_cols));
        const int col = static_cast<int>(cell % static_cast<std::size_t>(m_cols));
        const double halfCols = (m_cols - 1) / 2.0;
        const double halfRows = (m_rows - 1) / 2.0;
        // Scales positions to about -1 ... 1 so that squares and products stay comparable in size.
        // With 5 columns the half width is 2 and column 0 gives -1; with 1 column the maximum
        // prevents 0 / 0 and x is 0.
        const double x = (col - halfCols) / std::max(1.0, halfCols);
        const double y = (row - halfRows) / std::max(1.0, halfRows);
        // The order here is the order of the coefficients. Subtracting ref0 shifts only the
        // constant's coefficient, but keeps this column from being nearly a multiple of the
        // constant one.
        return {1, x, y, x * x, x * y, y * y, Ref(row, col) - ref0, Slope(row, col, 0, 1), Slope(row, col, 1, 0)};
    }

    // Least squares of the frame values on the features over the given cells; none when singular.
    std::optional<std::vector<double>> Fit(std::span<const std::size_t> cells,
                                           std::span<const Features> features) const {
        // Accumulates the normal equations: the sum of f f^T on the left and of f times the frame
        // value on the right, one term per chosen cell.
        std::vector<double> normal(FeatureCount * FeatureCount, 0.0);
        std::vector<double> rhs(FeatureCount, 0.0);
        for (const std::size_t cell : cells) {
            const Features& f = features[cell];
            const double value = m_frame[cell];
            for (std::size_t i = 0; i < FeatureCount; ++i) {
                for (std::size_t j = 0; j < FeatureCount; ++j) {
                    normal[i * FeatureCount + j] += f[i] * f[j];
                }
                rhs[i] += f[i] * value;
            }
        }
        return TrySolve(normal, rhs);
    }

    // Positive where the frame is brighter than the fit.
    double Residual(std::size_t cell, const Features& f, std::span<const double> coefficients) const {
        const double fitted = std::inner_product(f.begin(), f.end(), coefficients.begin(), 0.0);
        return m_frame[cell] - fitted;
    }

private:
    double Ref(int row, int col) const {
        return m_reference[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_cols) +
                           static_cast<std::size_t>(col)];
    }

    // The reference's slope through a cell along (dRow, dCol): a central difference when both neighbours are
    // valid, a one-sided one when only one is, else 0.
    double Slope(int row, int col, int dRow, int dCol) const {
        const bool before = ValidReference(row - dRow, col - dCol);
        const bool after = ValidReference(row + dRow, col + dCol);
        // For reference values 10, 11, 14 the central slope is (14 - 10) / 2 = 2; with only the
        // later neighbour it is 3, with only the earlier one 1. All are per cell step, so they can
        // share one feature.
        if (before && after) {
            return (Ref(row + dRow, col + dCol) - Ref(row - dRow, col - dCol)) / 2;
        }
        if (after) {
            return Ref(row + dRow, col + dCol) - Ref(row, col);
        }
        if (before) {
            return Ref(row, col) - Ref(row - dRow, col - dCol);
        }
        return 0;
    }

    std::span<const float> m_frame;
    std::span<const float> m_reference;
    int m_rows;
    int m_cols;
};

} // namespace

double GridOps::Percentile(std::span<const double> values, double percent) {
    if (values.empty()) {
        return 0;
    }
    // Sorts a copy, leaving the caller's values in place.
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end(), NanOrder{});
    // A NaN would pass through clamp unchanged and then be converted to an index, so it is read as
    // 0 percent.
    const double p = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
    // For 10, 20, 30, 40 at 95 percent h = 3 x 95 / 100 = 2.85, so the result is 30 + 0.85 x 10 =
    // 38.5. The early return for no values keeps size() - 1 from wrapping round.
    const double h = static_cast<double>(sorted.size() - 1) * p / 100;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    const auto hi = static_cast<std::size_t>(std::ceil(h));
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

Grid GridOps::Median(std::span<const Grid> grids) {
    if (grids.empty()) {
        throw std::invalid_argument("The median of grids needs at least one grid");
    }
    const Grid& first = grids.front();
    for (const Grid& grid : grids) {
        // A Grid's fields can be changed after it is built, so its size is checked again before
        // the loops index every grid by the first one's cells.
        CheckCells(grid.Values, grid.Rows, grid.Cols);
        if (grid.Rows != first.Rows || grid.Cols != first.Cols) {
            throw std::invalid_argument("The median of grids needs grids of one size");
        }
    }
    std::vector<float> cells(first.Values.size());
    std::vector<double> column(grids.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (std::size_t g = 0; g < grids.size(); ++g) {
            column[g] = grids[g].Values[i];
        }
        cells[i] = static_cast<float>(Stats::Median(std::span<double>(column)));
    }
    return Grid::FromArray(std::move(cells), first.Rows, first.Cols);
}

std::vector<double> GridOps::FitResidual(std::span<const float> frame, std::span<const float> reference, int rows,
                                         int cols) {
    CheckCells(frame, rows, cols);
    CheckCells(reference, rows, cols);
    const std::size_t cellCount = frame.size();
    // Every early return hands back this all-NaN array; at the end only the valid cells are
    // overwritten.
    std::vector<double> output(cellCount, std::numeric_limits<double>::quiet_NaN());
    const ResidualFit fit(frame, reference, rows, cols);

    std::vector<std::size_t> valid;
    std::vector<double> validReference;
    for (std::size_t cell = 0; cell < cellCount; ++cell) {
        if (fit.Valid(cell)) {
            valid.push_back(cell);
            validReference.push_back(reference[cell]);
        }
    }
    if (valid.size() < MinValidCells) {
        return output;
    }
    const double ref0 = Stats::Median(std::span<double>(validReference));
    // Indexed by cell number rather than by position in the valid list, so both fits can use the
    // same table with different cell lists.
    std::vector<Features> features(cellCount);
    for (const std::size_t cell : valid) {
        features[cell] = fit.FeaturesOf(cell, ref0);
    }

    const auto first = fit.Fit(valid, features);
    // A singular fit (a reference with no pattern of its own, such as a perfectly flat one) explains nothing: its
    // zero coefficients would call the whole background glow, so the frame gets no residuals instead.
    if (!first) {
        return output;
    }
    std::vector<double> residual(cellCount, 0.0);
    for (const std::size_t cell : valid) {
        residual[cell] = fit.Residual(cell, features[cell], *first);
    }
    std::vector<std::size_t> darkest = valid;
    // Ties fall back to the cell number: std::sort does not keep equal elements in order, and the
    // cut below must not depend on how it leaves them.
    std::sort(darkest.begin(), darkest.end(), [&](std::size_t a, std::size_t b) {
        if (NanOrder::Less(residual[a], residual[b])) {
            return true;
        }
        return !NanOrder::Less(residual[b], residual[a]) && a < b;
    });
    // Of 100 valid cells 80 are kept. Of 22 the share gives 18, which is raised to 20; with
    // exactly 20 none is dropped and the second fit covers the same cells as the first.
    const auto kept = std::max<std::size_t>(
        MinValidCells, static_cast<std::size_t>(std::nearbyint(KeptShare * static_cast<double>(valid.size()))));
    darkest.resize(std::min(kept, darkest.size()));
    // Fewer cells can make the system singular even though the first fit succeeded.
    const auto second = fit.Fit(darkest, features);
    if (!second) {
        return output;
    }
    // The new coefficients are applied to all valid cells, including the bright ones left out of
    // the fit, because that is where glow shows up.
    std::vector<bool> isValid(cellCount, false);
    for (const std::size_t cell : valid) {
        residual[cell] = fit.Residual(cell, features[cell], *second);
        isValid[cell] = true;
    }

    // Smoothing reads residual and writes output, so a smoothed cell does not feed into its
    // neighbours. The neighbourhood includes the cell itself and is therefore never empty; in a
    // corner it has at most 4 cells.
    std::vector<double> neighbourhood;
    for (const std::size_t cell : valid) {
        const int row = static_cast<int>(cell / static_cast<std::size_t>(cols));
        const int col = static_cast<int>(cell % static_cast<std::size_t>(cols));
        neighbourhood.clear();
        for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r) {
            for (int c = std::max(0, col - 1); c <= std::min(cols - 1, col + 1); ++c) {
                const std::size_t other =
                    static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c);
                if (isValid[other]) {
                    neighbourhood.push_back(residual[other]);
                }
            }
        }
        output[cell] = Stats::Median(std::span<double>(neighbourhood));
    }
    return output;
}

std::vector<double> GridOps::Solve(std::span<const double> matrix, std::span<const double> rhs) {
    // A caller cannot tell the zeros of a singular system from a true zero solution.
    auto solution = TrySolve(matrix, rhs);
    return solution ? std::move(*solution) : std::vector<double>(rhs.size(), 0.0);
}

} // namespace halvorn
