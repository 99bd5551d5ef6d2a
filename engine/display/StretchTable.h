#pragma once

#include "common/FloatLanes.h"
#include "display/Stretch.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace halvorn {

// A display curve's levels for a whole picture at once: Stretch::Level read from a table with straight lines
// between its steps. A strong stretch bends hardest just above the black point, where a picture's sky lies, so the
// steps are even in the logarithm of the way from black to white: 4,096 to each halving, down to 2^-30 of the way
// (below that, and at the top and bottom, the exact curve is used). Where a line would stray from the curve by more
// than a ten-thousandth of a 16-bit display word (near a toe's knee, say) the step keeps the exact curve, so no
// level differs from Stretch::Level by more than that (and the unit in the last place of the scaling).
class StretchTable {
public:
    explicit StretchTable(const Stretch::Curve& curve);

    const Stretch::Curve& Of() const { return m_curve; }
    // The level of the curve's sky (Stretch::SkyOf), read from the table.
    double SkyLevel() const { return m_skyLevel; }

    // The display level 0..1 of a value in data units; NaN gives 0. The value is scaled by reciprocals, which may
    // move it by a unit in the last place from where Stretch::Level puts it.
    double Level(double value) const {
        if (m_steps.empty()) {
            return Stretch::Level(m_curve, value);
        }
        const double u = value * m_perMaximum;
        if (!(u > m_curve.Black)) {
            return 0;
        }
        const double c = (u - m_curve.Black) * m_perRange;
        // The step is read from c's exponent and leading mantissa bits; the rest of the mantissa is the way through
        // the step.
        const auto bits = std::bit_cast<std::uint64_t>(c);
        if (!(c >= Lowest && c < 1)) {
            return Stretch::LevelAt(m_curve, c);
        }
        const Step& at = m_steps[(bits >> FractionBits) - LowestStep];
        if (std::isnan(at.Rise)) {
            return Stretch::LevelAt(m_curve, c);
        }
        const double fraction = static_cast<double>(bits & FractionMask) * FractionScale;
        return at.Start + at.Rise * fraction;
    }

    // Level of four values at once, each to the bit what Level gives it: the table is read in vector lanes (the
    // caller's lanes, when it is compiled for AVX2) and only lanes off the table's straight lines go one by one.
    // Always inlined, so the lanes stay in the caller's registers and never cross a call: the compiler's note that
    // such a call would pass them differently with and without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    [[gnu::always_inline]] Doubles4 LevelFour(Doubles4 values) const {
        Doubles4 levels{};
        if (m_steps.empty()) {
            for (int k = 0; k < 4; ++k) {
                levels[k] = Level(values[k]);
            }
            return levels;
        }
        const Doubles4 u = values * m_perMaximum;
        const Doubles4 c = (u - m_curve.Black) * m_perRange;
        const auto bits = reinterpret_cast<Longs4>(c);
        const Longs4 above = u > m_curve.Black;
        const Longs4 inside = above & (c >= Lowest) & (c < 1);
        const Longs4 step = inside ? (bits >> FractionBits) - static_cast<std::int64_t>(LowestStep) : Longs4{};
        // The mantissa bits below the step, as a double: exact, since they are fewer than 52.
        const Doubles4 fraction =
            (reinterpret_cast<Doubles4>((bits & static_cast<std::int64_t>(FractionMask)) | TwoTo52Bits) - TwoTo52) *
            FractionScale;
        const Step* steps = m_steps.data();
        Doubles4 start, rise;
        for (int k = 0; k < 4; ++k) {
            const Step& at = steps[step[k]];
            start[k] = at.Start;
            rise[k] = at.Rise;
        }
        const Longs4 straight = inside & (rise == rise);
        levels = straight ? start + rise * fraction : levels;
        const Longs4 exact = above & ~straight;
        if ((exact[0] | exact[1] | exact[2] | exact[3]) != 0) {
            for (int k = 0; k < 4; ++k) {
                if (exact[k] != 0) {
                    levels[k] = Stretch::LevelAt(m_curve, c[k]);
                }
            }
        }
        return levels;
    }
#pragma GCC diagnostic pop

    // The steps that keep the exact curve, and all steps (for tests and measurements).
    int ExactSteps() const;
    int Steps() const { return static_cast<int>(m_steps.size()); }

private:
    static constexpr int StepBitsPerHalving = 12;
    static constexpr int Halvings = 30;
    static constexpr int FractionBits = 52 - StepBitsPerHalving;
    static constexpr std::uint64_t FractionMask = (std::uint64_t{1} << FractionBits) - 1;
    static constexpr double FractionScale = 1.0 / static_cast<double>(std::uint64_t{1} << FractionBits);
    static constexpr double Lowest = 1.0 / (1 << Halvings);
    static constexpr std::uint64_t LowestStep = std::bit_cast<std::uint64_t>(Lowest) >> FractionBits;
    static constexpr double TwoTo52 = 4503599627370496.0;
    static constexpr std::int64_t TwoTo52Bits = std::bit_cast<std::int64_t>(TwoTo52);

    Stretch::Curve m_curve;
    double m_perMaximum = 0;
    double m_perRange = 0;
    double m_skyLevel = 0;
    // A step's level at its start and its rise to the next step's start (NaN where a straight line would stray and
    // the exact curve is used), side by side so that a look-up reads one cache line.
    struct Step {
        double Start = 0;
        double Rise = 0;
    };
    std::vector<Step> m_steps; // empty when the curve has no range
};

} // namespace halvorn
