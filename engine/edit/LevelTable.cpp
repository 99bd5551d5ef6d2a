/*
 * Samples a stretch curve at even steps from black to white, or marks it for exact evaluation.
 */
#include "edit/LevelTable.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>

namespace halvorn {

LevelTable::LevelTable(const Stretch::Curve& curve) : m_curve(curve) {
    const double range = curve.White - curve.Black;
    // The negated comparisons also catch NaN.
    m_exact = !(curve.Maximum > 0) || !std::isfinite(curve.Maximum) || !std::isfinite(curve.Black) || !(range > 0) ||
              !std::isfinite(range);
    if (m_exact) {
        return;
    }
    m_stepsPerUnit = Steps / range;
    // The extra entry lets interpolation read i + 1 in the last step.
    m_table.resize(Steps + 1);
    tbb::parallel_for(tbb::blocked_range<int>(0, Steps + 1), [&](const tbb::blocked_range<int>& steps) {
        for (int i = steps.begin(); i != steps.end(); ++i) {
            const double u = curve.Black + range * i / Steps;
            m_table[i] = static_cast<float>(i == 0 ? 0.0 : Stretch::Level(curve, u * curve.Maximum));
        }
    });
}

} // namespace halvorn
