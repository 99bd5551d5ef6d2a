#pragma once

#include "display/Stretch.h"

#include <vector>

namespace halvorn {

// A stretch curve tabulated for the pixel loops: Stretch::Level of any value from 65,537 samples of the curve
// between its black and white points and a linear step between them; within about 1e-6 of the curve, 1e-4 at the
// corner where a hyperbolic curve's toe meets its arcsine branch. Curves the table cannot
// hold (no maximum, white not above black, values that are not finite) are evaluated exactly instead.
class LevelTable {
public:
    static constexpr int Steps = 65536;

    explicit LevelTable(const Stretch::Curve& curve);

    double operator()(double value) const {
        if (m_exact) {
            return Stretch::Level(m_curve, value);
        }
        const double u = value / m_curve.Maximum;
        if (!(u > m_curve.Black)) {
            return 0; // NaN included
        }
        const double p = (u - m_curve.Black) * m_stepsPerUnit;
        if (p >= Steps) {
            return 1;
        }
        const auto i = static_cast<int>(p);
        return m_table[i] + (p - i) * (m_table[i + 1] - m_table[i]);
    }

    const Stretch::Curve& Curve() const { return m_curve; }

private:
    Stretch::Curve m_curve;
    std::vector<float> m_table;
    double m_stepsPerUnit = 0;
    bool m_exact = false;
};

} // namespace halvorn
