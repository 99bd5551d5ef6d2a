/*
 * Computes, combines and fits the maps between two pixel grids. Each result that carries an affine
 * part passes through FromMatrix, which turns a plain 2 x 2 matrix and shift into the stored six
 * numbers. Fit solves a similarity in closed form; FitAffine starts from it and replaces it round
 * by round, keeping the last acceptable map when a round fails its checks.
 */
#include "registration/SimilarityTransform.h"

#include "common/SameValue.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace halvorn {

namespace {

constexpr double SingularDeterminant = 1e-15;
// Compared with a sum of squared distances from the centroid, in square pixels.
constexpr double CoincidentSpread = 1e-12;
constexpr double HuberLimitPx = 0.65;
constexpr double LeastWeight = 1e-9;
constexpr double SingularNormal = 1e-12;
// Bounds on the determinant, both exclusive; the lower one is positive, so a mirrored candidate
// fails it as well.
constexpr double LeastAreaScale = 0.25;
constexpr double GreatestAreaScale = 4;
constexpr double MostAffineDeparture = 0.02;
constexpr std::size_t FewestAffinePairs = 6;

// Builds the stored form from a linear part and a shift.
SimilarityTransform FromMatrix(double m00, double m01, double m10, double m11, double br, double bi) {
    // Sx and Sy are set so that the accessors give the matrix back: M01 = Sx - Ai = m01 and M11 =
    // Ar + Sy = m11.
    return SimilarityTransform{.Ar = m00, .Ai = m10, .Br = br, .Bi = bi, .Sx = m01 + m10, .Sy = m11 - m00};
}

struct Centroid {
    double X = 0;
    double Y = 0;
};

// Needs a count of at least 1, as it divides by it, and no more than the number of points.
Centroid Mean(std::span<const PixelPoint> points, std::size_t count) {
    Centroid mean;
    for (std::size_t k = 0; k < count; ++k) {
        mean.X += points[k].X;
        mean.Y += points[k].Y;
    }
    mean.X /= static_cast<double>(count);
    mean.Y /= static_cast<double>(count);
    return mean;
}

// Full weight up to the limit, then falling as one over the distance: a residual of 1.3 px weighs
// 0.65 / 1.3 = 0.5, so a false pair pulls less on the fit.
double HuberWeight(const SimilarityTransform& transform, const PixelPoint& source, const PixelPoint& target) {
    const PixelPoint mapped = transform.Apply(source);
    const double residual = std::hypot(mapped.X - target.X, mapped.Y - target.Y);
    return residual <= HuberLimitPx ? 1.0 : HuberLimitPx / residual;
}

} // namespace

double SimilarityTransform::Scale() const {
    return std::sqrt(std::abs(M00() * M11() - M01() * M10()));
}

double SimilarityTransform::RotationDegrees() const {
    return std::atan2(Ai, Ar) * 180.0 / std::numbers::pi;
}

PixelPoint SimilarityTransform::Apply(double x, double y) const {
    return PixelPoint{.X = M00() * x + M01() * y + Br, .Y = M10() * x + M11() * y + Bi};
}

SimilarityTransform SimilarityTransform::Then(const SimilarityTransform& other) const {
    const double n00 = other.M00(), n01 = other.M01(), n10 = other.M10(), n11 = other.M11();
    const double m00 = M00(), m01 = M01(), m10 = M10(), m11 = M11();
    // The matrix product is other times this, and this map's shift also goes through other's
    // linear part before other's own shift is added.
    return FromMatrix(n00 * m00 + n01 * m10, n00 * m01 + n01 * m11, n10 * m00 + n11 * m10, n10 * m01 + n11 * m11,
                      n00 * Br + n01 * Bi + other.Br, n10 * Br + n11 * Bi + other.Bi);
}

bool SimilarityTransform::IsDegenerate() const {
    // The negated comparison makes a NaN determinant count as degenerate.
    return !(std::abs(M00() * M11() - M01() * M10()) >= SingularDeterminant);
}

SimilarityTransform SimilarityTransform::Inverse() const {
    const double det = M00() * M11() - M01() * M10();
    if (std::abs(det) < SingularDeterminant) {
        return Identity();
    }
    const double i00 = M11() / det, i01 = -M01() / det, i10 = -M10() / det, i11 = M00() / det;
    // The shift is undone after the linear part, so it is the old shift passed through the inverse
    // matrix and negated.
    return FromMatrix(i00, i01, i10, i11, -(i00 * Br + i01 * Bi), -(i10 * Br + i11 * Bi));
}

std::optional<SimilarityTransform> SimilarityTransform::Fit(std::span<const PixelPoint> source,
                                                            std::span<const PixelPoint> target) {
    const std::size_t n = std::min(source.size(), target.size());
    if (n <= 1) {
        return std::nullopt;
    }
    const Centroid p = Mean(source, n);
    const Centroid q = Mean(target, n);
    double s = 0, t = 0, e = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double x = source[k].X - p.X, y = source[k].Y - p.Y;
        const double u = target[k].X - q.X, v = target[k].Y - q.Y;
        // With points as complex numbers about their centroids, s and t are the real and imaginary
        // parts of the sum of conj(source) times target. Sources (0,0), (2,0) onto (1,1), (1,3)
        // give s = 0, t = 2, e = 2, so A = i, a quarter turn, with shift (1, 1).
        s += x * u + y * v;
        t += x * v - y * u;
        e += x * x + y * y;
    }
    // No spread means no rotation or scale can be told, and the division below would be by nearly
    // zero.
    if (e <= CoincidentSpread) {
        return std::nullopt;
    }
    const double a = s / e, b = t / e;
    return SimilarityTransform{
        .Ar = a, .Ai = b, .Br = q.X - (a * p.X - b * p.Y), .Bi = q.Y - (b * p.X + a * p.Y), .Sx = 0, .Sy = 0};
}

std::optional<SimilarityTransform> SimilarityTransform::FitAffine(std::span<const PixelPoint> source,
                                                                  std::span<const PixelPoint> target, int iterations) {
    const std::size_t n = std::min(source.size(), target.size());
    // The plain fit supplies the residuals that the first round of weights is taken from.
    std::optional<SimilarityTransform> fitted = Fit(source, target);
    if (n < FewestAffinePairs || !fitted) {
        return fitted;
    }
    SimilarityTransform current = *fitted;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        double weightSum = 0, px = 0, py = 0, qx = 0, qy = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double w = HuberWeight(current, source[k], target[k]);
            weightSum += w;
            px += w * source[k].X;
            py += w * source[k].Y;
            qx += w * target[k].X;
            qy += w * target[k].Y;
        }
        if (weightSum < LeastWeight) {
            break;
        }
        px /= weightSum;
        py /= weightSum;
        qx /= weightSum;
        qy /= weightSum;
        double sxx = 0, sxy = 0, syy = 0, sxu = 0, syu = 0, sxv = 0, syv = 0;
        for (std::size_t k = 0; k < n; ++k) {
            // The same weight as in the first pass, because current does not change until the
            // round ends.
            const double w = HuberWeight(current, source[k], target[k]);
            const double x = source[k].X - px, y = source[k].Y - py;
            const double u = target[k].X - qx, v = target[k].Y - qy;
            sxx += w * x * x;
            sxy += w * x * y;
            syy += w * y * y;
            sxu += w * x * u;
            syu += w * y * u;
            sxv += w * x * v;
            syv += w * y * v;
        }
        // Determinant of the normal equations shared by both output rows; it vanishes when the
        // weighted source points lie on one line, which leaves the affine part undetermined.
        const double d = sxx * syy - sxy * sxy;
        if (std::abs(d) < SingularNormal) {
            return current;
        }
        const double m00 = (syy * sxu - sxy * syu) / d;
        const double m01 = (sxx * syu - sxy * sxu) / d;
        const double m10 = (syy * sxv - sxy * syv) / d;
        const double m11 = (sxx * syv - sxy * sxv) / d;
        const double det = m00 * m11 - m01 * m10;
        if (det <= LeastAreaScale || det >= GreatestAreaScale) {
            return current;
        }
        // Both arguments are zero for a similarity, and dividing by the scale makes the test
        // independent of it. Stretching x alone by 1.01 gives about 0.01 and passes; 1.03 gives
        // about 0.03 and ends the refinement with the previous map.
        if (std::hypot(m01 + m10, m00 - m11) / std::sqrt(det) > MostAffineDeparture) {
            return current;
        }
        // The shift lays the weighted source centroid exactly on the weighted target centroid.
        current = FromMatrix(m00, m01, m10, m11, qx - (m00 * px + m01 * py), qy - (m10 * px + m11 * py));
    }
    return current;
}

bool SimilarityTransform::operator==(const SimilarityTransform& other) const {
    return SameValue(Ar, other.Ar) && SameValue(Ai, other.Ai) && SameValue(Br, other.Br) && SameValue(Bi, other.Bi) &&
           SameValue(Sx, other.Sx) && SameValue(Sy, other.Sy);
}

std::string SimilarityTransform::ToString() const {
    return fmt::format("SimilarityTransform {{ Ar = {}, Ai = {}, Br = {}, Bi = {}, Sx = {}, Sy = {}, M00 = {}, "
                       "M01 = {}, M10 = {}, M11 = {}, Scale = {}, RotationDegrees = {} }}",
                       Ar, Ai, Br, Bi, Sx, Sy, M00(), M01(), M10(), M11(), Scale(), RotationDegrees());
}

std::size_t SimilarityTransformHash::operator()(const SimilarityTransform& transform) const noexcept {
    std::size_t hash = 0;
    for (const double value : {transform.Ar, transform.Ai, transform.Br, transform.Bi, transform.Sx, transform.Sy}) {
        // Every NaN hashes alike, as every NaN compares equal.
        const std::size_t one = std::isnan(value) ? 0x7ff8u : std::hash<double>{}(value);
        // The running hash is shifted into each step, so the order of the six numbers matters as
        // well as their values.
        hash ^= one + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    }
    return hash;
}

} // namespace halvorn
