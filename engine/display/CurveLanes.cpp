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
// The toe below its knee: knee t (0.42 + 0.58 t^2).
constexpr double ToeLinear = 0.42;
constexpr double ToeCubic = 0.58;
// The colour stretch's gain is taken over an excess of at least this share of the maximum.
constexpr double SmallestExcessPerMaximum = 1e-9;
// The colour stretch's signal is measured against a noise of at least this (data units).
constexpr double SmallestNoise = 1e-12;

} // namespace

CurveLanes::CurveLanes(const Stretch::Curve& curve)
    : m_curve(curve), m_skyLevel(Stretch::Level(curve, Stretch::SkyOf(curve))) {
    const double range = curve.White - curve.Black;
    const double perMaximum = 1 / curve.Maximum;
    const double perRange = 1 / range;
    // Only the plain (not hyperbolic) shape with a finite scale and a range is worked out in lanes; a midtone
    // balance above 0 keeps both terms of the transfer function's denominator from going negative and the sky's
    // rise from a division by 0.
    const bool lanes = curve.Beta == 0 && curve.Maximum > 0 && std::isfinite(perMaximum) && perMaximum > 0 &&
                       range > 0 && std::isfinite(perRange) && curve.Midtone > 0 &&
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
        m_toeCubic = ToeCubic * m_perKnee * m_perKnee;
    }

    const double skyPosition = (Stretch::SkyOf(curve) * perMaximum - curve.Black) * perRange;
    const bool skyBelowKnee = skyPosition < m_knee;
    const double skyT = skyBelowKnee ? skyPosition * m_perKnee : 0;
    const double toedSky = skyBelowKnee ? m_knee * skyT * (ToeLinear + ToeCubic * skyT * skyT) : skyPosition;
    const double m = curve.Midtone;
    m_skyPosition = static_cast<float>(skyPosition);
    m_skyT = static_cast<float>(skyT);
    m_kneeFromSky = static_cast<float>(m_knee - skyPosition);
    m_skyToKnee = static_cast<float>(skyBelowKnee ? 1 + ToeCubic * (skyT * skyT + skyT) : 1);
    m_skyBelowKnee = skyBelowKnee ? -1 : 0;
    m_riseScale = static_cast<float>(m * (1 - m) / (m * (1 - toedSky) + (1 - m) * toedSky));
    m_skyLevelFloat = static_cast<float>(m_skyLevel);
    m_smallestExcess = static_cast<float>(SmallestExcessPerMaximum * curve.Maximum);
    const float perNoise = static_cast<float>(1 / std::max(SmallestNoise, curve.Noise * curve.Maximum));
    m_perNoise = curve.Noise > 0 && std::isfinite(perNoise) ? perNoise : 0;
}

} // namespace halvorn
