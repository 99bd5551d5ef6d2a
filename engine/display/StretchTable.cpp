/*
 * Samples a display curve at logarithmically spaced points and stores a straight line for each
 * step between them. The constructor computes the levels at the step edges, tests each line
 * against the curve, and last reads the sky level through the filled table. An unusable scale
 * leaves the table empty, which sends Level to the exact curve.
 */
#include "display/StretchTable.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorn {

namespace {

// A ten-thousandth of a 16-bit display word.
constexpr double Tolerance = 1e-4 / 65535;
// Where in a step the straight line is checked against the curve.
constexpr double Probes[] = {0.25, 0.5, 0.75};

} // namespace

StretchTable::StretchTable(const Stretch::Curve& curve)
    : m_curve(curve), m_perMaximum(1 / curve.Maximum), m_perRange(1 / (curve.White - curve.Black)) {
    // A curve without a range between black and white, or without a finite scale, is read exactly.
    const double range = curve.White - curve.Black;
    // The form !(x > 0) also catches NaN. The reciprocals need their own test: a range of 1e-310
    // is finite, but 1 / range overflows.
    if (!(range > 0) || !std::isfinite(range) || !(curve.Maximum > 0) || !std::isfinite(curve.Maximum) ||
        !std::isfinite(m_perMaximum) || !std::isfinite(m_perRange)) {
        m_skyLevel = Stretch::Level(curve, Stretch::SkyOf(curve));
        return;
    }
    constexpr std::size_t steps = std::size_t{Halvings} << StepBitsPerHalving;
    // Step 0 starts at 2^-30, step 4096 at 2^-29, and the closing edge, 122880, at exactly 1.
    const auto start = [](std::size_t step) { return std::bit_cast<double>((LowestStep + step) << FractionBits); };
    std::vector<double> levels(steps + 1);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, steps + 1), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            levels[i] = Stretch::LevelAt(curve, start(i));
        }
    });
    m_steps.resize(steps);
    // A separate pass, because a step also needs the next edge's level, which another thread may
    // have computed.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, steps), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            const double low = levels[i], high = levels[i + 1];
            const double from = start(i), width = start(i + 1) - from;
            const bool strays = std::any_of(std::begin(Probes), std::end(Probes), [&](double fraction) {
                const double exact = Stretch::LevelAt(curve, from + fraction * width);
                // The negated comparison makes a NaN level count as straying.
                return !(std::abs(low + (high - low) * fraction - exact) <= Tolerance);
            });
            m_steps[i] = Step{.Start = low, .Rise = strays ? std::numeric_limits<double>::quiet_NaN() : high - low};
        }
    });
    m_skyLevel = Level(Stretch::SkyOf(curve));
}

int StretchTable::ExactSteps() const {
    // Scans the whole table on each call.
    return static_cast<int>(
        std::count_if(m_steps.begin(), m_steps.end(), [](const Step& step) { return std::isnan(step.Rise); }));
}

} // namespace halvorn
