#include "services/NightRedScale.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cassert>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr double RedOfWhite = 209.1;
constexpr double Gamma = 0.8;
constexpr int SumSteps = 64;        // table steps per unit of the luma sum
constexpr std::uint8_t Unresolved = 255; // never a red of the scale (at most 209)

} // namespace

NightRedScale::NightRedScale() {
    // The red only grows with the luma sum, so a step whose two ends give the same red gives it throughout; the
    // few steps that hold a change of red are worked out per pixel.
    constexpr int Steps = 255 * SumSteps + 1;
    m_redOfStep.resize(Steps);
    for (int step = 0; step < Steps; ++step) {
        const int low = Red(static_cast<double>(step) / SumSteps);
        const int high = Red(static_cast<double>(step + 1) / SumSteps);
        m_redOfStep[static_cast<std::size_t>(step)] = low == high ? static_cast<std::uint8_t>(low) : Unresolved;
    }
}

int NightRedScale::Red(double lumaSum) {
    return static_cast<int>(std::nearbyint(RedOfWhite * std::pow(lumaSum / 255.0, Gamma)));
}

void NightRedScale::MapBgra(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const {
    assert(in.size() == out.size());
    const std::size_t count = in.size() / 4;
    constexpr std::size_t Grain = 16384;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, Grain), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            const std::uint8_t* bgra = in.data() + 4 * i;
            // The terms are added in the bitmap's byte order, blue first.
            const double sum = 0.0722 * bgra[0] + 0.7152 * bgra[1] + 0.2126 * bgra[2];
            std::uint8_t red = m_redOfStep[static_cast<std::size_t>(sum * SumSteps)];
            if (red == Unresolved) {
                red = static_cast<std::uint8_t>(Red(sum));
            }
            out[4 * i + 2] = red;
            out[4 * i + 3] = bgra[3];
        }
    });
}

} // namespace halvorn::app
