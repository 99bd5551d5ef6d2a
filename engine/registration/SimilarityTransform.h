#pragma once

#include "sky/PixelPoint.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace halvorn {

// A map between two frames' pixel grids: a rotation, uniform scale and shift (the complex map z' = A z + B),
// optionally with a small affine correction. The linear part is M00 = Ar, M01 = Sx - Ai, M10 = Ai, M11 = Ar + Sy;
// a point maps as x' = M00 x + M01 y + Br, y' = M10 x + M11 y + Bi. The all-zero default is not the identity:
// callers that need it use Identity().
struct SimilarityTransform {
    double Ar = 0; // real part of A (M00)
    double Ai = 0; // imaginary part of A (M10)
    double Br = 0; // shift in x, pixels
    double Bi = 0; // shift in y, pixels
    double Sx = 0; // affine correction M01 + M10; 0 for a similarity
    double Sy = 0; // affine correction M11 - M00; 0 for a similarity

    static SimilarityTransform Identity() { return SimilarityTransform{.Ar = 1}; }

    double M00() const { return Ar; }
    double M01() const { return Sx - Ai; }
    double M10() const { return Ai; }
    double M11() const { return Ar + Sy; }
    // Square root of the absolute determinant of the linear part.
    double Scale() const;
    // atan2(Ai, Ar) in degrees, -180 to 180.
    double RotationDegrees() const;

    PixelPoint Apply(double x, double y) const;
    PixelPoint Apply(const PixelPoint& point) const { return Apply(point.X, point.Y); }
    // This map first, then `other`.
    SimilarityTransform Then(const SimilarityTransform& other) const;
    // The inverse map; the identity when the linear part is singular (|det| < 1e-15).
    SimilarityTransform Inverse() const;
    // True when the linear part is too close to singular to invert (Inverse then answers the identity).
    bool IsDegenerate() const;

    // The least-squares similarity taking source[k] onto target[k] over the shorter list; none for fewer than two
    // pairs or source points that all coincide.
    static std::optional<SimilarityTransform> Fit(std::span<const PixelPoint> source,
                                                  std::span<const PixelPoint> target);
    // Fit refined by iteratively reweighted affine fits (Huber weights); an affine candidate is taken only while
    // it keeps its orientation, scales area by less than 4 and stays within 2 % of a similarity. Fewer than six
    // pairs give Fit's result.
    static std::optional<SimilarityTransform> FitAffine(std::span<const PixelPoint> source,
                                                        std::span<const PixelPoint> target, int iterations);

    // All six numbers equal, NaN equal to NaN.
    bool operator==(const SimilarityTransform& other) const;
    // "SimilarityTransform { Ar = 1, Ai = 0, ..., Scale = 1, RotationDegrees = 0 }"
    std::string ToString() const;
};

struct SimilarityTransformHash {
    std::size_t operator()(const SimilarityTransform& transform) const noexcept;
};

} // namespace halvorn
