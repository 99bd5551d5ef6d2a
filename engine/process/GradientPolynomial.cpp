/*
 * Fits a smooth background to tile levels in two stages: a polynomial by least squares with
 * outliers dropped, then a spline through what the polynomial leaves over. LocalCorrection takes
 * the inliers and coefficients that FitPolynomial returns, and needs the same degree, centres and
 * picture size. Both stages build a dense row-major system and hand it to Solve. Terms, Evaluate
 * and the basis rows must keep one order of monomials, or coefficients would meet the wrong
 * powers.
 */
#include "process/GradientPolynomial.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn::GradientFit {

namespace {

constexpr int RefitPasses = 6;
constexpr std::size_t ResidualsMin = 4;
constexpr double KeptSigmas = 2.5;
constexpr double SigmaFloor = 1e-12;
constexpr int InliersMin = 6;
constexpr double RidgeShare = 1e-9;
constexpr double PivotMin = 1e-300;
constexpr double SplineSmoothing = 0.35;
constexpr double SameSpot = 1e-12;
constexpr std::size_t SplinePointsMin = 8;
constexpr int AffineTerms = 3;
// Below this many unknowns the elimination of one column is not worth spreading over threads.
constexpr std::size_t ParallelSolveMin = 64;

// Exponent 0 gives 1 even for base 0, which keeps the constant term alive at the origin.
double Power(double base, int exponent) {
    double value = 1;
    for (int i = 0; i < exponent; ++i) {
        value *= base;
    }
    return value;
}

// The thin-plate kernel of a squared distance.
double Kernel(double squaredDistance) {
    // At distance zero the logarithm is minus infinity and the product NaN, although the limit is
    // 0. Points closer than the threshold therefore get that limit.
    return squaredDistance > SameSpot ? squaredDistance * std::log(squaredDistance) : 0;
}

// One row's update in an elimination step, where most of a spline fit's time goes. The rows never overlap, and
// four elements at a time (then the rest one by one) let the compiler use vector lanes; each element still gets
// the same one multiplication and subtraction, so the result does not change with the processor.
[[gnu::target_clones("avx2", "default")]] void SubtractScaledRow(double* __restrict target,
                                                                 const double* __restrict pivotRow, double factor,
                                                                 std::size_t count) {
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        target[k] -= factor * pivotRow[k];
        target[k + 1] -= factor * pivotRow[k + 1];
        target[k + 2] -= factor * pivotRow[k + 2];
        target[k + 3] -= factor * pivotRow[k + 3];
    }
    // Takes the up to three elements left over: a count of 10 runs two blocks of four above and
    // two single steps here.
    for (; k < count; ++k) {
        target[k] -= factor * pivotRow[k];
    }
}

} // namespace

std::vector<Term> Terms(int degree) {
    std::vector<Term> terms;
    // The powers add up to at most the degree, which gives (degree + 1)(degree + 2) / 2 terms: 6
    // for degree 2, 15 for degree 4.
    for (int i = 0; i <= degree; ++i) {
        for (int j = 0; j <= degree - i; ++j) {
            terms.push_back({.YPower = i, .XPower = j});
        }
    }
    return terms;
}

// Walks the same two loops as Terms without building the list, so a change of order there has to
// be made here too. The coefficients must hold at least as many elements as Terms gives.
double Evaluate(std::span<const double> coefficients, int degree, double x, double y) {
    double value = 0;
    std::size_t t = 0;
    for (int i = 0; i <= degree; ++i) {
        const double yPower = Power(y, i);
        for (int j = 0; j <= degree - i; ++j) {
            value += coefficients[t++] * Power(x, j) * yPower;
        }
    }
    return value;
}

PolynomialFit FitPolynomial(std::span<const double> levels, const TileMask& mask, std::span<const double> centresX,
                            std::span<const double> centresY, int width, int height, int degree) {
    const std::vector<Term> terms = Terms(degree);
    const std::size_t termCount = terms.size();
    const std::size_t columns = centresX.size();
    const std::size_t tiles = levels.size();
    // One row per tile, one column per monomial. The rows depend only on the tile centres, so they
    // are computed once and serve every refit.
    std::vector<double> basis(tiles * termCount);
    for (std::size_t tile = 0; tile < tiles; ++tile) {
        // Tiles are stored row by row: with 10 columns, tile 23 is column 3 of row 2.
        const double x = Normal(centresX[tile % columns], width);
        const double y = Normal(centresY[tile / columns], height);
        for (std::size_t t = 0; t < termCount; ++t) {
            basis[tile * termCount + t] = Power(x, terms[t].XPower) * Power(y, terms[t].YPower);
        }
    }
    const auto model = [&](const std::vector<double>& coefficients, std::size_t tile) {
        double value = 0;
        for (std::size_t t = 0; t < termCount; ++t) {
            value += coefficients[t] * basis[tile * termCount + t];
        }
        return value;
    };

    PolynomialFit fit{.Coefficients = std::vector<double>(termCount), .Inliers = mask};
    // At least two tiles for each unknown, so that rejection can't leave the fit barely
    // determined: 12 tiles for degree 2 and 30 for degree 4, but 6 for degree 0, where twice the
    // single term would be 2.
    const int keptMin = std::max(InliersMin, 2 * static_cast<int>(termCount));
    for (int pass = 0; pass < RefitPasses; ++pass) {
        std::vector<double> normal(termCount * termCount);
        std::vector<double> rightSide(termCount);
        for (std::size_t tile = 0; tile < tiles; ++tile) {
            if (fit.Inliers[tile] == 0) {
                continue;
            }
            const double* row = &basis[tile * termCount];
            for (std::size_t a = 0; a < termCount; ++a) {
                for (std::size_t b = 0; b < termCount; ++b) {
                    // Accumulates the normal equations, the basis transposed times itself and
                    // times the levels, over the current inliers only. They are rebuilt from zero
                    // in each pass because Solve consumes them.
                    normal[a * termCount + b] += row[a] * row[b];
                }
                rightSide[a] += row[a] * levels[tile];
            }
        }
        fit.Coefficients = Solve(std::move(normal), std::move(rightSide));

        // Every tile of the given mask is judged again, so that one dropped by an earlier pass can come back.
        std::vector<double> residuals(tiles);
        std::vector<double> judged;
        for (std::size_t tile = 0; tile < tiles; ++tile) {
            if (mask[tile] != 0) {
                residuals[tile] = levels[tile] - model(fit.Coefficients, tile);
                judged.push_back(residuals[tile]);
            }
        }
        if (judged.size() < ResidualsMin) {
            break;
        }
        // The band is centred on the median rather than on zero, because outliers pull the fit and
        // shift the residuals of the good tiles.
        const double centre = Median(judged);
        // With a perfect fit the spread would be zero and the band would shut on the median
        // itself; the floor keeps it open.
        const double sigma = std::max(SigmaFloor, RobustSigma(judged));
        TileMask kept(tiles);
        for (std::size_t tile = 0; tile < tiles; ++tile) {
            // With centre 1 and sigma 2, residuals from -4 to 6 stay.
            kept[tile] = mask[tile] != 0 && std::abs(residuals[tile] - centre) <= KeptSigmas * sigma ? 1 : 0;
        }
        // Leaves before the new mask is stored, so the inliers returned still belong to the
        // coefficients just computed.
        if (Count(kept) < keptMin) {
            break;
        }
        // Compared before the move empties kept. An unchanged mask would only repeat the same fit.
        const bool settled = kept == fit.Inliers;
        fit.Inliers = std::move(kept);
        if (settled) {
            break;
        }
    }
    return fit;
}

// Both arguments are working copies and get overwritten. Each pivot column is cleared above and
// below the diagonal, so no back substitution is needed and each unknown is read from its own row
// at the end.
std::vector<double> Solve(std::vector<double> matrix, std::vector<double> rightSide) {
    const std::size_t n = rightSide.size();
    double largestDiagonal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        largestDiagonal = std::max(largestDiagonal, std::abs(matrix[i * n + i]));
    }
    // A largest diagonal of 500 gives 5e-7. The share is small enough to barely move a sound
    // solution, yet it lifts an exactly zero pivot.
    const double ridge = std::max(1.0, largestDiagonal) * RidgeShare;
    for (std::size_t i = 0; i < n; ++i) {
        matrix[i * n + i] += ridge;
    }
    for (std::size_t column = 0; column < n; ++column) {
        std::size_t pivot = column;
        for (std::size_t row = column + 1; row < n; ++row) {
            // Taking the largest candidate keeps the factors of the rows below within -1 and 1; a
            // tiny pivot would magnify rounding errors.
            if (std::abs(matrix[row * n + column]) > std::abs(matrix[pivot * n + column])) {
                pivot = row;
            }
        }
        if (std::abs(matrix[pivot * n + column]) < PivotMin) {
            // No row can clear this column, so it is left as it is; the check on the diagonal at
            // the end turns such an unknown into 0.
            continue;
        }
        if (pivot != column) {
            std::swap_ranges(matrix.begin() + static_cast<std::ptrdiff_t>(pivot * n),
                             matrix.begin() + static_cast<std::ptrdiff_t>(pivot * n + n),
                             matrix.begin() + static_cast<std::ptrdiff_t>(column * n));
            std::swap(rightSide[pivot], rightSide[column]);
        }
        const double* pivotRow = &matrix[column * n];
        const double pivotValue = pivotRow[column];
        // Each row is reduced on its own with the same arithmetic, so the threads change nothing in the result.
        const auto eliminate = [&](std::size_t first, std::size_t last) {
            for (std::size_t row = first; row < last; ++row) {
                // The pivot row must stay untouched, since all the other rows, possibly on other
                // threads, read it during this step.
                if (row == column) {
                    continue;
                }
                double* target = &matrix[row * n];
                const double factor = target[column] / pivotValue;
                if (factor == 0) {
                    continue;
                }
                // The pivot row has nothing left to subtract before its pivot, so the update
                // starts there: 40 elements for 100 unknowns at column 60. The factor was read
                // beforehand because this call overwrites the element it comes from.
                SubtractScaledRow(target + column, pivotRow + column, factor, n - column);
                rightSide[row] -= factor * rightSide[column];
            }
        };
        if (n < ParallelSolveMin) {
            eliminate(0, n);
        } else {
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n),
                              [&](const tbb::blocked_range<std::size_t>& rows) { eliminate(rows.begin(), rows.end()); });
        }
    }
    std::vector<double> solution(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double diagonal = matrix[i * n + i];
        solution[i] = std::abs(diagonal) < PivotMin ? 0 : rightSide[i] / diagonal;
    }
    return solution;
}

std::vector<double> LocalCorrection(std::span<const double> levels, const TileMask& inliers,
                                    std::span<const double> coefficients, int degree,
                                    std::span<const double> centresX, std::span<const double> centresY, int width,
                                    int height) {
    const std::size_t columns = centresX.size();
    const std::size_t tiles = levels.size();
    std::vector<double> pointX;
    std::vector<double> pointY;
    std::vector<double> values;
    for (std::size_t tile = 0; tile < tiles; ++tile) {
        if (inliers[tile] == 0) {
            continue;
        }
        const double x = Normal(centresX[tile % columns], width);
        const double y = Normal(centresY[tile / columns], height);
        pointX.push_back(x);
        pointY.push_back(y);
        // The spline sees only what the polynomial failed to explain, so its result is to be added
        // to the polynomial, not used in its place.
        values.push_back(levels[tile] - Evaluate(coefficients, degree, x, y));
    }
    std::vector<double> correction(tiles);
    const std::size_t n = values.size();
    if (n < SplinePointsMin) {
        return correction;
    }
    // One weight per inlier, then a constant, an x slope and a y slope: 8 inliers make 11
    // unknowns.
    const std::size_t size = n + AffineTerms;
    std::vector<double> system(size * size);
    std::vector<double> rightSide(size);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            const double dx = pointX[a] - pointX[b];
            const double dy = pointY[a] - pointY[b];
            // The kernel of a point with itself is 0, so the diagonal is free to carry the
            // smoothing. It lets the surface miss noisy points; with 0 there it would pass through
            // nearly all of them exactly.
            system[a * size + b] = a == b ? SplineSmoothing : Kernel(dx * dx + dy * dy);
        }
        const double affine[AffineTerms] = {1, pointX[a], pointY[a]};
        for (std::size_t k = 0; k < AffineTerms; ++k) {
            system[a * size + n + k] = affine[k];
            // The mirrored rows, whose right sides stay zero, make the weights sum to about zero,
            // also when multiplied by x or by y. This keeps the kernel part from taking over the
            // plane's job.
            system[(n + k) * size + a] = affine[k];
        }
        rightSide[a] = values[a];
    }
    const std::vector<double> weights = Solve(std::move(system), std::move(rightSide));
    // Rejected tiles get a value too, so the spline bridges the gaps they leave in the grid.
    for (std::size_t tile = 0; tile < tiles; ++tile) {
        const double x = Normal(centresX[tile % columns], width);
        const double y = Normal(centresY[tile / columns], height);
        double value = weights[n] + x * weights[n + 1] + y * weights[n + 2];
        for (std::size_t k = 0; k < n; ++k) {
            const double dx = x - pointX[k];
            const double dy = y - pointY[k];
            // At an inlier its own term is 0, so the result misses that residual by about 0.35
            // times the point's weight.
            value += weights[k] * Kernel(dx * dx + dy * dy);
        }
        correction[tile] = value;
    }
    return correction;
}

} // namespace halvorn::GradientFit
