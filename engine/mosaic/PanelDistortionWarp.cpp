/*
 * Evaluates a polynomial shift and moves points by it, forwards directly and backwards by
 * iteration. Both directions go through EvaluateDelta, which pairs each coefficient with the term
 * FillBasis puts at the same index, so the order of terms there must match the stored
 * coefficients.
 */
#include "mosaic/PanelDistortionWarp.h"

#include <algorithm>
#include <utility>

namespace halvorn {

namespace {

constexpr double BasisLimit = 1.6;

} // namespace

PanelDistortionWarp::PanelDistortionWarp(std::vector<double> coefficientsX, std::vector<double> coefficientsY,
                                         double centerX, double centerY, double normScale)
    : m_coefficientsX(std::move(coefficientsX)), m_coefficientsY(std::move(coefficientsY)), m_centerX(centerX),
      m_centerY(centerY), m_normScale(normScale) {}

const PanelDistortionWarp& PanelDistortionWarp::Identity() {
    static const PanelDistortionWarp identity;
    return identity;
}

bool PanelDistortionWarp::IsIdentity() const {
    // This test also guards EvaluateDelta, which reads eight coefficients per axis without
    // checking; terms beyond the eighth are ignored.
    return m_coefficientsX.size() < TermCount || m_coefficientsY.size() < TermCount;
}

void PanelDistortionWarp::FillBasis(double x, double y, double cx, double cy, double norm, Basis& basis) {
    const double u = std::clamp((x - cx) / norm, -BasisLimit, BasisLimit);
    const double v = std::clamp((y - cy) / norm, -BasisLimit, BasisLimit);
    const double r2 = u * u + v * v;
    basis = {1, u, v, u * u, u * v, v * v, u * r2, v * r2};
}

PixelPoint PanelDistortionWarp::EvaluateDelta(double x, double y) const {
    if (IsIdentity()) {
        return {0, 0};
    }
    Basis basis;
    FillBasis(x, y, m_centerX, m_centerY, m_normScale, basis);
    double dx = 0;
    double dy = 0;
    for (int k = 0; k < TermCount; ++k) {
        dx += m_coefficientsX[k] * basis[k];
        dy += m_coefficientsY[k] * basis[k];
    }
    return {dx, dy};
}

PixelPoint PanelDistortionWarp::ApplyForward(double x, double y) const {
    if (IsIdentity()) {
        return {x, y};
    }
    const PixelPoint delta = EvaluateDelta(x, y);
    return {x + delta.X, y + delta.Y};
}

PixelPoint PanelDistortionWarp::ApplyInverse(double x, double y) const {
    if (IsIdentity()) {
        return {x, y};
    }
    // Each step evaluates the shift again at the latest estimate of the unshifted point. For a
    // shift of 0.003 x, the point 501.5 gives 1.5045, then 1.49999, then 1.50000, and so returns
    // to 500.
    PixelPoint delta = EvaluateDelta(x, y);
    delta = EvaluateDelta(x - delta.X, y - delta.Y);
    delta = EvaluateDelta(x - delta.X, y - delta.Y);
    return {x - delta.X, y - delta.Y};
}

} // namespace halvorn
