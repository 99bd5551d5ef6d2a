#pragma once

#include "common/FloatLanes.h"
#include "display/Stretch.h"

#include <cstdint>
#include <type_traits>

namespace halvorn {

// A display curve's levels in vector lanes, for renders of millions of pixels: the shadow toe and the midtone
// transfer function of Stretch::LevelAt worked out directly, with no table to look up. A value becomes its position
// c between the black and the white point; near the black point that is a difference of close numbers, which a
// plain single-precision difference would spoil, so it is taken in double precision or against a black point held
// in two floats. The level of a position is worked out in double or in single precision: in double a level lies
// within a few units in the last place of Stretch::LevelAt's, in single precision within 10^-5 (two thirds of a
// 16-bit display word) as long as the midtone balance is at most 0.9. The rise of the level from the sky's, which
// the colour stretch divides by the excess over the sky, is worked out from the difference of the positions
// (RiseEight), so that it keeps its relative accuracy in single precision right down to the sky. Curves of another
// shape (hyperbolic, a balance of 0 or above 0.9, or built by hand without a range or a scale) are not worked out in
// lanes: ByValue() says so, and LevelFour then reads Stretch::Level value by value.
class CurveLanes {
public:
    explicit CurveLanes(const Stretch::Curve& curve);

    const Stretch::Curve& Of() const { return m_curve; }
    // Stretch::Level of the curve's sky (Stretch::SkyOf).
    double SkyLevel() const { return m_skyLevel; }
    // 1 / max(Noise x Maximum, 10^-12), the reciprocal of the sky's noise in data units; 0 when the curve has none.
    float NoiseReciprocal() const { return m_perNoise; }
    // The curve is read value by value: PositionFour, PositionEight and LevelAt do not hold it.
    bool ByValue() const { return m_byValue; }

    // The lanes below are always inlined, so they stay in the caller's registers and never cross a call: the
    // compiler's note that such a call would pass them differently with and without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

    // The positions c = (value / Maximum - Black) / (White - Black) of four values in data units.
    [[gnu::always_inline]] Doubles4 PositionFour(Doubles4 values) const {
        return (values * m_perMaximum - m_curve.Black) * m_perRange;
    }

    // The same of eight single-precision values, to a few units in their last place: the black point in data units
    // is held as the sum of two floats, and a value close to it loses nothing when the larger is taken away.
    [[gnu::always_inline]] Floats8 PositionEight(Floats8 values) const {
        return (values - m_blackHigh - m_blackLow) * m_perSpan;
    }

    // The level 0..1 at each position (Doubles4 or Floats8 lanes): 0 at or below black (and for NaN), 1 from white.
    template <typename Lanes> [[gnu::always_inline]] Lanes LevelAt(Lanes c) const {
        using Number = std::remove_cvref_t<decltype(c[0])>;
        const Lanes zero{}, one = zero + Number{1};
        const Lanes transferred = Transferred(Toed(c));
        const Lanes level = Number{1} <= c ? one : transferred;
        return c > Number{0} ? level : zero;
    }

    // Positions after the toe: below the knee it bends the way up to it, knee t (0.42 + 0.58 t^2) with t = c / knee,
    // that is c (0.42 + 0.58 c^2 / knee^2).
    template <typename Lanes> [[gnu::always_inline]] Lanes Toed(Lanes c) const {
        using Number = std::remove_cvref_t<decltype(c[0])>;
        const Number knee = static_cast<Number>(m_knee);
        return c < knee ? c * (static_cast<Number>(0.42) + static_cast<Number>(m_toeCubic) * c * c) : c;
    }

    // The midtone transfer function (m - 1) x / ((2m - 1) x - m) of positions 0..1 after the toe, written as
    // (1 - m) x / (m + (1 - 2m) x): a sum of two terms that are not negative up to a balance of a half, and above it
    // (up to 0.9) a difference that loses at most a few units in the last place, 1 - m staying at least a tenth.
    template <typename Lanes> [[gnu::always_inline]] Lanes Transferred(Lanes x) const {
        using Number = std::remove_cvref_t<decltype(x[0])>;
        const Number m = static_cast<Number>(m_curve.Midtone);
        const Number rest = static_cast<Number>(1 - m_curve.Midtone);
        const Number bend = static_cast<Number>(1 - 2 * m_curve.Midtone);
        return rest * x / (m + bend * x);
    }

    // The levels of eight values given as their excess over the curve's sky (data units), and the rise of each from
    // the sky's level per data unit of excess, max(level - SkyLevel(), 0) / max(excess, 10^-9 Maximum), the colour
    // stretch's gain. Near the sky that rise is a difference of two close levels over a small excess; here it is the
    // curve's divided difference, worked out from the difference of the positions with no difference of close
    // numbers left (the toe's and the transfer function's differences factored), so it keeps its relative accuracy
    // in single precision however close to the sky the value lies. An excess that is not finite gives no meaning.
    struct SkyRise {
        Floats8 Level;
        Floats8 Gain;
    };
    [[gnu::always_inline]] SkyRise RiseEight(Floats8 excess) const {
        const Floats8 zero{}, one = zero + 1.0f;
        const float knee = static_cast<float>(m_knee);
        const float m = static_cast<float>(m_curve.Midtone);
        const float bend = static_cast<float>(1 - 2 * m_curve.Midtone);
        // The way from the sky's position, and the position itself.
        const Floats8 delta = excess * m_perSpan;
        const Floats8 c = m_skyPosition + delta;
        const Floats8 t = c * static_cast<float>(m_perKnee);
        const Ints8 below = c < knee;
        const Floats8 x = Toed(c);
        // The toe moves positions on one side of its knee in proportion (1 above it, 0.42 + 0.58 (t^2 + t s + s^2)
        // between two points t and s below it, both over the knee), so the way between the value and the sky after
        // the toe is the way before it times that factor; on either side of the knee it is the sum of the two parts,
        // each of one sign.
        const Floats8 sameSide = below ? 0.42f + 0.58f * (t * t + t * m_skyT + m_skyT * m_skyT) : one;
        const Floats8 toKnee = below ? 1.0f + 0.58f * (t * t + t) : one;
        const Floats8 across = (delta - m_kneeFromSky) * toKnee + m_kneeFromSky * m_skyToKnee;
        const Floats8 moved = (below == m_skyBelowKnee) ? delta * sameSide : across;
        // The transfer function's difference m (1 - m) (x - xs) / (D(x) D(xs)), D(x) = m + (1 - 2m) x; from
        // the white point on the level is 1 and its rise taken plainly, far from the sky.
        const Ints8 inside = c < 1.0f;
        const Ints8 rising = excess > 0.0f;
        const Floats8 wide = excess < m_smallestExcess ? zero + m_smallestExcess : excess;
        const Floats8 numerator = inside ? m_riseScale * moved : zero + (1.0f - m_skyLevelFloat);
        const Floats8 denominator = (inside ? m + bend * x : one) * (rising ? wide : one);
        const Floats8 quotient = numerator / denominator;
        const Floats8 risen = m_skyLevelFloat + (rising ? quotient * wide : quotient);
        const Floats8 level = c <= 0.0f ? zero : inside ? risen : one;
        return SkyRise{.Level = level, .Gain = rising ? quotient : zero};
    }

    // The display levels 0..1 of four values in data units, in double precision; NaN gives 0.
    [[gnu::always_inline]] Doubles4 LevelFour(Doubles4 values) const {
        if (m_byValue) {
            Doubles4 levels{};
            for (int k = 0; k < 4; ++k) {
                levels[k] = Stretch::Level(m_curve, values[k]);
            }
            return levels;
        }
        return LevelAt(PositionFour(values));
    }

#pragma GCC diagnostic pop

private:
    Stretch::Curve m_curve;
    double m_perMaximum = 0;
    double m_perRange = 0;
    double m_knee = 0; // 0 without a toe
    double m_perKnee = 0;
    double m_toeCubic = 0; // 0.58 / knee^2
    double m_skyLevel = 0;
    float m_blackHigh = 0; // Black x Maximum, data units, and what that float leaves out
    float m_blackLow = 0;
    float m_perSpan = 0; // 1 / (Maximum x (White - Black))
    // The sky as RiseEight measures from it: its position, that over the knee, the knee's way from it and the toe's
    // factor between them (1 when the sky is not below the knee), whether it lies below the knee (all bits or
    // none), the transfer function's m (1 - m) / D(xs), its level, and the smallest excess a rise is taken over.
    float m_skyPosition = 0;
    float m_skyT = 0;
    float m_kneeFromSky = 0;
    float m_skyToKnee = 1;
    std::int32_t m_skyBelowKnee = 0;
    float m_riseScale = 0;
    float m_skyLevelFloat = 0;
    float m_smallestExcess = 0;
    float m_perNoise = 0;
    bool m_byValue = true;
};

} // namespace halvorn
