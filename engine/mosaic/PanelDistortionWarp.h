#pragma once

#include "sky/PixelPoint.h"

#include <array>
#include <vector>

namespace halvorn {

// A smooth residual shift of one panel's canvas positions: eight polynomial terms per axis in coordinates centred
// on the panel and scaled by its half-size, so the coefficients are in canvas pixels whatever the panel's size.
// Immutable; the identity has no coefficients.
class PanelDistortionWarp {
public:
    static constexpr int TermCount = 8;
    using Basis = std::array<double, TermCount>;

    PanelDistortionWarp() = default;
    PanelDistortionWarp(std::vector<double> coefficientsX, std::vector<double> coefficientsY, double centerX,
                        double centerY, double normScale);

    static const PanelDistortionWarp& Identity();

    const std::vector<double>& CoefficientsX() const { return m_coefficientsX; }
    const std::vector<double>& CoefficientsY() const { return m_coefficientsY; }
    double CenterX() const { return m_centerX; }     // canvas pixels
    double CenterY() const { return m_centerY; }     // canvas pixels
    double NormScale() const { return m_normScale; } // canvas pixels
    // Fewer than eight terms on either axis.
    bool IsIdentity() const;

    // The terms 1, u, v, u², uv, v², u·r², v·r² of (x, y) about (cx, cy) in units of norm, u and v held to ±1.6 so
    // the cubic terms cannot run away beyond the panel's edge.
    static void FillBasis(double x, double y, double cx, double cy, double norm, Basis& basis);

    // The shift at (x, y); (0, 0) for the identity.
    PixelPoint EvaluateDelta(double x, double y) const;
    PixelPoint ApplyForward(double x, double y) const;
    // Three fixed-point steps: ample for shifts of a few pixels that change slowly across the panel.
    PixelPoint ApplyInverse(double x, double y) const;

    bool operator==(const PanelDistortionWarp&) const = default;

private:
    std::vector<double> m_coefficientsX;
    std::vector<double> m_coefficientsY;
    double m_centerX = 0;
    double m_centerY = 0;
    double m_normScale = 64;
};

} // namespace halvorn
