#pragma once

#include "DeviceTypes.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tarnwick {

// A plane transform of the library: z -> a z + b on complex numbers (a = Ar + i Ai, b = Br + i Bi) with the affine
// departures Sx and Sy. The linear part is M00 = Ar, M01 = Sx - Ai, M10 = Ai, M11 = Ar + Sy. The all-zero default is
// not the identity. Plain host arithmetic in double precision; ToDevice gives the record the warp kernels take.
struct SimilarityTransform {
    using Point = std::array<double, 2>;

    double Ar = 0;
    double Ai = 0;
    double Br = 0;
    double Bi = 0;
    double Sx = 0;
    double Sy = 0;

    static SimilarityTransform Identity() { return {1, 0, 0, 0, 0, 0}; }
    // The transform whose linear part is exactly (m00, m01; m10, m11), shifted by (tx, ty).
    static SimilarityTransform FromMatrix(double m00, double m01, double m10, double m11, double tx, double ty);

    double M00() const { return Ar; }
    double M01() const { return Sx - Ai; }
    double M10() const { return Ai; }
    double M11() const { return Ar + Sy; }
    double Scale() const;
    double RotationDegrees() const;

    Point Apply(double x, double y) const;
    // This transform first, then next.
    SimilarityTransform Then(const SimilarityTransform& next) const;
    // The identity when the determinant is below 1e-15 in size.
    SimilarityTransform Inverse() const;
    // For a reference pixel, its position in the frame measured from origin (a colour plane's sub-pixel offset).
    static SimilarityTransform SourceOf(const SimilarityTransform& transform, Point origin);

    // The least-squares similarity taking from onto to over the shorter list; none for fewer than two pairs or
    // coinciding points.
    static std::optional<SimilarityTransform> Fit(std::span<const Point> from, std::span<const Point> to);
    // Three reweighted affine fits that stay within 0.02 of a similarity; Fit's answer below 16 pairs or when the
    // affine solution departs further.
    static std::optional<SimilarityTransform> FitAffine(std::span<const Point> from, std::span<const Point> to);

    kernels::SimilarityTransform ToDevice() const { return {Ar, Ai, Br, Bi, Sx, Sy}; }

    // All six fields equal, NaN equal to NaN.
    bool operator==(const SimilarityTransform& other) const;
    std::string ToString() const;
};

} // namespace tarnwick
