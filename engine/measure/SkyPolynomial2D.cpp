/*
 * Evaluates a fitted sky surface at a pixel and tells whether it is large enough to matter.
 */
#include "measure/SkyPolynomial2D.h"

#include <fmt/format.h>

#include <cmath>

namespace halvorn {

namespace {

constexpr float LeastCoefficient = 1e-5f;

} // namespace

bool SkyPolynomial2D::IsNonZero() const {
    // A NaN coefficient fails the comparison and so does not count as non-zero.
    for (const float c : {C0, Cx, Cy, Cxx, Cxy, Cyy}) {
        if (std::abs(c) > LeastCoefficient) {
            return true;
        }
    }
    return false;
}

float SkyPolynomial2D::At(int p, int q) const {
    // With ScaleX 0.02 (a width of 101), column 50 gives x = 0, the centre, where only C0 and the
    // y terms remain.
    const float x = static_cast<float>(p) * ScaleX - 1;
    const float y = static_cast<float>(q) * ScaleY - 1;
    return C0 + Cx * x + Cy * y + Cxx * x * x + Cxy * x * y + Cyy * y * y;
}

std::string SkyPolynomial2D::ToString() const {
    return fmt::format("SkyPolynomial2D {{ C0 = {}, Cx = {}, Cy = {}, Cxx = {}, Cxy = {}, Cyy = {}, Width = {}, "
                       "Height = {}, ScaleX = {}, ScaleY = {} }}",
                       C0, Cx, Cy, Cxx, Cxy, Cyy, Width, Height, ScaleX, ScaleY);
}

} // namespace halvorn
