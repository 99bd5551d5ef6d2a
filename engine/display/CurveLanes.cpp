#include "display/CurveLanes.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

// The toe's shape as Stretch::LevelAt draws it: a toe narrower than this is none, and its knee lies at the toe
// width over 0.52, at most half way up.
constexpr double NegligibleToe = 1e-9;
constexpr double ToePerSky = 0.52;
constexpr double PlainToeLimit = 0.5;
// Above this midtone balance the transfer function is too steep near white for its single-precision lanes.
constexpr double HighestLaneMidtone = 0.9;

} // namespace

CurveLanes::CurveLanes(const Stretch::Curve& curve)
    : m_curve(curve), m_skyLevel(Stretch::Level(curve, Stretch::SkyOf(curve))) {
    const double range = curve.White - curve.Black;
    const double perMaximum = 1 / curve.Maximum;
    const double perRange = 1 / range;
    // Only the plain (not hyperbolic) shape with a finite scale and a range is worked out in lanes; a midtone
    // balance of at least 0 keeps both terms of the transfer function's denominator from going negative.
    const bool lanes = curve.Beta == 0 && curve.Maximum > 0 && std::isfinite(perMaximum) && perMaximum > 0 &&
                       range > 0 && std::isfinite(perRange) && curve.Midtone >= 0 &&
                       curve.Midtone <= HighestLaneMidtone && std::isfinite(curve.Black);
    if (!lanes || !std::isfinite(static_cast<float>(perMaximum * perRange))) {
        return;
    }
    m_byValue = false;
    m_perMaximum = perMaximum;
    m_perRange = perRange;
    const double black = curve.Black * curve.Maximum;
    m_blackHigh = static_cast<float>(black);
    m_blackLow = static_cast<float>(black - m_blackHigh);
    m_perSpan = static_cast<float>(perMaximum * perRange);
    if (curve.Toe > NegligibleToe) {
        m_knee = std::min(PlainToeLimit, curve.Toe / ToePerSky);
        m_perKnee = 1 / m_knee;
    }
}

} // namespace halvorn
