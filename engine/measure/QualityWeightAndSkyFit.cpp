/*
 * Weighs a frame for stacking from its noise, brightness scale and star size, and fits a quadratic
 * surface to the difference between two grids of tile medians. The fit maps tile centres to
 * coordinates from -1 to 1, then alternates two steps: Solve6x6 solves the weighted normal
 * equations, and MedianInPlace turns the residuals into a spread that sets the next pass's
 * weights. Both helpers overwrite their input, so the equations and the residual list are built
 * afresh in each pass. Nothing is kept between calls.
 */
#include "measure/QualityWeightAndSkyFit.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr double LeastScaledNoise = 0.001;
constexpr double LeastSharpness = 0.15;
constexpr double MostSharpness = 4;
constexpr std::size_t FewestTiles = 16;
constexpr int Passes = 3;
constexpr double OutlierSigmas = 2.5;
constexpr double HuberSigmas = 1.345;
constexpr double Ridge = 1e-6;
// Floor for the residual spread: with a perfect fit the spread would be 0, and rounding errors
// alone would then get tiles rejected.
constexpr double LeastSigma = 0.001;
constexpr double LeastPivot = 1e-12;
constexpr int Terms = 6;

struct Sample {
    double X = 0;
    double Y = 0;
    double V = 0;
};

std::array<double, Terms> Basis(const Sample& s) {
    return {1, s.X, s.Y, s.X * s.X, s.X * s.Y, s.Y * s.Y};
}

double Evaluate(const std::array<double, Terms>& c, const Sample& s) {
    const auto q = Basis(s);
    double value = 0;
    for (int k = 0; k < Terms; ++k) {
        value += c[k] * q[k];
    }
    return value;
}

} // namespace

double QualityWeightAndSkyFit::ComputeQualityWeight(double referenceNoise, double frameNoise, double frameScale,
                                                    double referenceFwhm, double frameFwhm, bool useWeights,
                                                    double dataUnit) {
    if (!useWeights) {
        return 1;
    }
    // The floor keeps a noiseless frame from dividing by zero. Equal noises with a frameScale of 2
    // give a ratio of 0.5 and so a weight of 0.25.
    const double ratio = referenceNoise / std::max(LeastScaledNoise * dataUnit, frameNoise * frameScale);
    const double noise = ratio * ratio;
    // Written as negated comparisons so that a NaN size also drops the sharpness term.
    if (!(referenceFwhm > 0) || !(frameFwhm > 0)) {
        return noise;
    }
    const double sharp = (referenceFwhm / frameFwhm) * (referenceFwhm / frameFwhm);
    // A reference size of 2 against a frame size of 4 gives 0.25; against 10 it gives 0.04, which
    // is raised to 0.15.
    return noise * std::clamp(sharp, LeastSharpness, MostSharpness);
}

bool QualityWeightAndSkyFit::WithinDimmingLimit(double scale, double maxDimming) {
    // With maxDimming 4 the accepted scales run from 0.25 to 4, both ends included.
    return scale <= maxDimming && scale >= 1 / maxDimming;
}

SkyPolynomial2D QualityWeightAndSkyFit::FitDifferentialSkyPolynomial(std::span<const float> frameMedians,
                                                                     std::span<const float> referenceMedians, int rows,
                                                                     int cols, int tileSize, int width, int height) {
    // A width of 101 gives ScaleX 0.02, so column 0 lands on -1 and column 100 on +1. The scales
    // are set first because the early return below hands them back too.
    SkyPolynomial2D result{.Width = width,
                           .Height = height,
                           .ScaleX = width >= 2 ? 2.0f / static_cast<float>(width - 1) : 0.0f,
                           .ScaleY = height >= 2 ? 2.0f / static_cast<float>(height - 1) : 0.0f};
    const std::size_t tiles = static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(cols, 0));
    if (frameMedians.size() < tiles || referenceMedians.size() < tiles) {
        throw std::invalid_argument(fmt::format("The sky fit needs {} tile medians of each frame, not {} and {}.",
                                                tiles, frameMedians.size(), referenceMedians.size()));
    }
    std::vector<Sample> samples;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + c;
            const float f = frameMedians[at];
            const float g = referenceMedians[at];
            if (!std::isfinite(f) || !std::isfinite(g)) {
                continue;
            }
            // The tile's centre, held inside the plane for a last tile that is cut off: with
            // tileSize 32 and width 100, tile 3 would be centred on 112 and is placed at 99.
            const double column = std::min(static_cast<double>(c) * tileSize + tileSize / 2, width - 1.0);
            const double row = std::min(static_cast<double>(r) * tileSize + tileSize / 2, height - 1.0);
            samples.push_back(Sample{.X = column * result.ScaleX - 1,
                                     .Y = row * result.ScaleY - 1,
                                     .V = static_cast<double>(f) - static_cast<double>(g)});
        }
    }
    if (samples.size() < FewestTiles) {
        return result;
    }

    std::array<double, Terms> coefficients{};
    // Not read in the first pass, where all tiles weigh 1; later passes use the spread left by the
    // pass before.
    double sigma = 1;
    for (int pass = 0; pass < Passes; ++pass) {
        std::array<double, Terms * Terms> a{};
        std::array<double, Terms> b{};
        for (const Sample& s : samples) {
            double w = 1;
            if (pass > 0) {
                // With sigma 2, a residual above 5 drops the tile from this pass, one of 4 weighs
                // 2.69 / 4 = 0.67, and one up to 2.69 keeps full weight.
                const double e = std::abs(s.V - Evaluate(coefficients, s));
                if (e > OutlierSigmas * sigma) {
                    continue;
                }
                w = e > HuberSigmas * sigma ? HuberSigmas * sigma / e : 1;
            }
            const auto q = Basis(s);
            for (int k = 0; k < Terms; ++k) {
                b[k] += w * q[k] * s.V;
                // Only the upper triangle is summed; the matrix is symmetric and the lower half is
                // mirrored below, before the solver needs it.
                for (int l = k; l < Terms; ++l) {
                    a[k * Terms + l] += w * q[k] * q[l];
                }
            }
        }
        for (int k = 0; k < Terms; ++k) {
            // A small addition to the diagonal steadies the solution when the tiles barely
            // determine some term, for example when they all share one row.
            a[k * Terms + k] += Ridge;
            for (int l = k + 1; l < Terms; ++l) {
                a[l * Terms + k] = a[k * Terms + l];
            }
        }
        std::array<double, Terms> solved{};
        // A failed solve keeps the coefficients of the last pass that succeeded, or the zeros if
        // there was none.
        if (!Solve6x6(a, b, solved)) {
            break;
        }
        coefficients = solved;
        if (pass + 1 == Passes) {
            break;
        }
        std::vector<float> residuals;
        residuals.reserve(samples.size());
        // Runs over all samples, including those just rejected, so a tile can return in the next
        // pass if the new surface fits it better.
        for (const Sample& s : samples) {
            residuals.push_back(static_cast<float>(std::abs(s.V - Evaluate(coefficients, s))));
        }
        sigma = std::max(LeastSigma, GaussianSigmaPerMad * MedianInPlace(residuals, 1));
    }
    result.C0 = static_cast<float>(coefficients[0]);
    result.Cx = static_cast<float>(coefficients[1]);
    result.Cy = static_cast<float>(coefficients[2]);
    result.Cxx = static_cast<float>(coefficients[3]);
    result.Cxy = static_cast<float>(coefficients[4]);
    result.Cyy = static_cast<float>(coefficients[5]);
    return result;
}

bool QualityWeightAndSkyFit::Solve6x6(std::span<double, 36> matrix, std::span<double, 6> rhs,
                                      std::span<double, 6> solution) {
    const auto at = [&](int row, int column) -> double& { return matrix[row * Terms + column]; };
    for (int i = 0; i < Terms; ++i) {
        int pivot = i;
        for (int k = i + 1; k < Terms; ++k) {
            if (std::abs(at(k, i)) > std::abs(at(pivot, i))) {
                pivot = k;
            }
        }
        // Negated so that a NaN pivot also counts as failure instead of spreading through the
        // solution.
        if (!(std::abs(at(pivot, i)) >= LeastPivot)) {
            return false;
        }
        if (pivot != i) {
            // Columns left of i are already eliminated in both rows, so the swap can start at i.
            for (int j = i; j < Terms; ++j) {
                std::swap(at(i, j), at(pivot, j));
            }
            std::swap(rhs[i], rhs[pivot]);
        }
        const double inverse = 1 / at(i, i);
        for (int k = i + 1; k < Terms; ++k) {
            const double factor = inverse * at(k, i);
            for (int j = i; j < Terms; ++j) {
                at(k, j) -= factor * at(i, j);
            }
            rhs[k] -= factor * rhs[i];
        }
    }
    std::array<double, Terms> x{};
    // Back substitution from the last row up: each unknown needs the ones after it. The result is
    // gathered in x, so the caller's solution is written only on success.
    for (int i = Terms - 1; i >= 0; --i) {
        double sum = rhs[i];
        for (int j = i + 1; j < Terms; ++j) {
            sum -= at(i, j) * x[j];
        }
        x[i] = sum / at(i, i);
    }
    std::copy(x.begin(), x.end(), solution.begin());
    return true;
}

float QualityWeightAndSkyFit::MedianInPlace(std::vector<float>& values, float fallback) {
    if (values.empty()) {
        return fallback;
    }
    // Plain < is no valid sort order once NaN is present. A NaN still takes a rank: {NaN, 1, 2}
    // gives 1, while {4, 1, 3, 2} gives 2.5.
    std::sort(values.begin(), values.end(), NanOrder{});
    const std::size_t n = values.size();
    if (n % 2 == 1) {
        return values[n / 2];
    }
    return (values[n / 2 - 1] + values[n / 2]) * 0.5f;
}

} // namespace halvorn
