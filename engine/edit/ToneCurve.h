#pragma once

#include "edit/CurvePoint.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// A display tone curve: control points from (0, y0) to (1, yn), X strictly increasing with neighbours at least
// MinimumGap apart, every coordinate in 0..1, joined by a shape-preserving cubic (PCHIP) that never overshoots its
// points. A curve never changes: every edit returns a new curve. Copies are cheap and share one point list, so
// "the same curve" is the same Points() object (an edit that changes nothing hands back the same list).
class ToneCurve {
public:
    // The closest two neighbouring points may lie in X.
    static constexpr double MinimumGap = 0.005;

    // The identity curve (0, 0), (1, 1), the one shared list.
    ToneCurve();

    // Takes any points, in any order, with any values: they are sorted by X (ties keep their order), clamped into
    // 0..1 (a NaN coordinate reads as 0), merged where closer than MinimumGap (the later point sets the height,
    // the earlier the position), and the ends pinned to X = 0 and X = 1. Never fails.
    explicit ToneCurve(std::span<const CurvePoint> points);

    // The shared identity curve that every new look starts from.
    static const ToneCurve& Identity();

    const std::vector<CurvePoint>& Points() const { return *m_points; }

    // Exactly two points with heights exactly 0 and 1 (a straight three-point line does not count).
    bool IsIdentity() const;

    ToneCurve WithPoint(CurvePoint point) const;

    // Moves the point at index towards point: an end point keeps its X, an inner point stays at least MinimumGap
    // right of its left neighbour and left of its right one; Y is clamped to 0..1. Throws std::out_of_range for an
    // index outside the list.
    ToneCurve WithMoved(std::size_t index, CurvePoint point) const;

    // Drops an inner point; an end point or an index outside the list gives this same curve back.
    ToneCurve WithoutPoint(std::size_t index) const;

    // The curve's value at any x; beyond the ends the end heights.
    double Evaluate(double x) const;

    // steps + 1 values of the curve at j / steps, each clamped to 0..1.
    std::vector<float> BuildLut(int steps) const;

    // The PCHIP tangent at every point (Fritsch-Carlson with Fritsch-Butland inner means).
    std::vector<double> Slopes() const;

    // The cubic of segment i at x.
    static double Hermite(std::span<const CurvePoint> points, std::span<const double> slopes, std::size_t i, double x);

    // The shape-preserving tangent at an end point from the two nearest intervals and secants.
    static double EndSlope(double h0, double h1, double delta0, double delta1);

    bool operator==(const ToneCurve& other) const;
    std::size_t Hash() const;
    std::string ToString() const;

private:
    explicit ToneCurve(std::shared_ptr<const std::vector<CurvePoint>> points);

    std::shared_ptr<const std::vector<CurvePoint>> m_points;
};

} // namespace halvorn
