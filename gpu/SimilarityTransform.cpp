#include "SimilarityTransform.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <numbers>
#include <vector>

namespace tarnwick {
namespace {

constexpr double SingularDeterminant = 1e-15;
constexpr double CoincidentSpread = 1e-12;
constexpr std::size_t AffinePairs = 16;
constexpr int AffineIterations = 3;
constexpr double SmallestWeightSum = 1e-9;
constexpr double SingularNormal = 1e-6;
constexpr double LargestDeparture = 0.02;
constexpr double InlierRadiusPx = 0.35;

bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

} // namespace

SimilarityTransform SimilarityTransform::FromMatrix(double m00, double m01, double m10, double m11, double tx,
                                                    double ty) {
    return {m00, m10, tx, ty, m01 + m10, m11 - m00};
}

double SimilarityTransform::Scale() const { return std::sqrt(std::fabs(M00() * M11() - M01() * M10())); }

double SimilarityTransform::RotationDegrees() const { return std::atan2(Ai, Ar) * 180 / std::numbers::pi; }

SimilarityTransform::Point SimilarityTransform::Apply(double x, double y) const {
    return {M00() * x + M01() * y + Br, M10() * x + M11() * y + Bi};
}

SimilarityTransform SimilarityTransform::Then(const SimilarityTransform& next) const {
    const double m00 = next.M00() * M00() + next.M01() * M10();
    const double m01 = next.M00() * M01() + next.M01() * M11();
    const double m10 = next.M10() * M00() + next.M11() * M10();
    const double m11 = next.M10() * M01() + next.M11() * M11();
    const auto shift = next.Apply(Br, Bi);
    return FromMatrix(m00, m01, m10, m11, shift[0], shift[1]);
}

SimilarityTransform SimilarityTransform::Inverse() const {
    const double det = M00() * M11() - M01() * M10();
    if (std::fabs(det) < SingularDeterminant) {
        return Identity();
    }
    const double i00 = M11() / det;
    const double i01 = -M01() / det;
    const double i10 = -M10() / det;
    const double i11 = M00() / det;
    return FromMatrix(i00, i01, i10, i11, -(i00 * Br + i01 * Bi), -(i10 * Br + i11 * Bi));
}

SimilarityTransform SimilarityTransform::SourceOf(const SimilarityTransform& transform, Point origin) {
    auto source = transform.Inverse();
    source.Br -= origin[0];
    source.Bi -= origin[1];
    return source;
}

std::optional<SimilarityTransform> SimilarityTransform::Fit(std::span<const Point> from, std::span<const Point> to) {
    const std::size_t n = std::min(from.size(), to.size());
    if (n < 2) {
        return std::nullopt;
    }
    double fx = 0, fy = 0, tx = 0, ty = 0;
    for (std::size_t i = 0; i < n; ++i) {
        fx += from[i][0];
        fy += from[i][1];
        tx += to[i][0];
        ty += to[i][1];
    }
    const auto count = static_cast<double>(n);
    fx /= count;
    fy /= count;
    tx /= count;
    ty /= count;
    double a = 0, b = 0, d = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = from[i][0] - fx;
        const double dy = from[i][1] - fy;
        const double ex = to[i][0] - tx;
        const double ey = to[i][1] - ty;
        a += ex * dx + ey * dy;
        b += ey * dx - ex * dy;
        d += dx * dx + dy * dy;
    }
    if (d <= CoincidentSpread) {
        return std::nullopt;
    }
    const double ar = a / d;
    const double ai = b / d;
    return SimilarityTransform{ar, ai, tx - (ar * fx - ai * fy), ty - (ai * fx + ar * fy), 0, 0};
}

std::optional<SimilarityTransform> SimilarityTransform::FitAffine(std::span<const Point> from,
                                                                  std::span<const Point> to) {
    const auto similarity = Fit(from, to);
    const std::size_t n = std::min(from.size(), to.size());
    if (!similarity || n < AffinePairs) {
        return similarity;
    }
    std::vector<double> weights(n, 1.0);
    SimilarityTransform current = *similarity;
    for (int iteration = 0; iteration < AffineIterations; ++iteration) {
        double w = 0, fx = 0, fy = 0, tx = 0, ty = 0;
        for (std::size_t i = 0; i < n; ++i) {
            w += weights[i];
            fx += weights[i] * from[i][0];
            fy += weights[i] * from[i][1];
            tx += weights[i] * to[i][0];
            ty += weights[i] * to[i][1];
        }
        if (w <= SmallestWeightSum) {
            return similarity;
        }
        fx /= w;
        fy /= w;
        tx /= w;
        ty /= w;
        double sxx = 0, sxy = 0, syy = 0, sxu = 0, syu = 0, sxv = 0, syv = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = from[i][0] - fx;
            const double dy = from[i][1] - fy;
            const double ex = to[i][0] - tx;
            const double ey = to[i][1] - ty;
            sxx += weights[i] * dx * dx;
            sxy += weights[i] * dx * dy;
            syy += weights[i] * dy * dy;
            sxu += weights[i] * dx * ex;
            syu += weights[i] * dy * ex;
            sxv += weights[i] * dx * ey;
            syv += weights[i] * dy * ey;
        }
        const double det = sxx * syy - sxy * sxy;
        if (std::fabs(det) < SingularNormal) {
            return similarity;
        }
        const double m00 = (syy * sxu - sxy * syu) / det;
        const double m01 = (sxx * syu - sxy * sxu) / det;
        const double m10 = (syy * sxv - sxy * syv) / det;
        const double m11 = (sxx * syv - sxy * sxv) / det;
        if (std::fabs(m01 + m10) > LargestDeparture || std::fabs(m11 - m00) > LargestDeparture) {
            return similarity;
        }
        current = SimilarityTransform{m00, m10, tx - (m00 * fx + m01 * fy), ty - (m10 * fx + m11 * fy), m01 + m10,
                                      m11 - m00};
        for (std::size_t i = 0; i < n; ++i) {
            const auto mapped = current.Apply(from[i][0], from[i][1]);
            const double r = std::hypot(mapped[0] - to[i][0], mapped[1] - to[i][1]);
            weights[i] = r <= InlierRadiusPx ? 1.0 : InlierRadiusPx / r;
        }
    }
    return current;
}

bool SimilarityTransform::operator==(const SimilarityTransform& other) const {
    return SameValue(Ar, other.Ar) && SameValue(Ai, other.Ai) && SameValue(Br, other.Br) &&
           SameValue(Bi, other.Bi) && SameValue(Sx, other.Sx) && SameValue(Sy, other.Sy);
}

std::string SimilarityTransform::ToString() const {
    return fmt::format("SimilarityTransform {{ Ar = {}, Ai = {}, Br = {}, Bi = {}, Sx = {}, Sy = {}, M00 = {}, "
                       "M01 = {}, M10 = {}, M11 = {}, Scale = {}, RotationDegrees = {} }}",
                       Ar, Ai, Br, Bi, Sx, Sy, M00(), M01(), M10(), M11(), Scale(), RotationDegrees());
}

} // namespace tarnwick
