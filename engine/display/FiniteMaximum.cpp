#include "display/FiniteMaximum.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <limits>

namespace halvorn {

namespace {

constexpr std::size_t BlockSize = 1 << 16;
// Independent running maxima, so that the compiler can keep them in one vector register.
constexpr std::size_t Lanes = 16;

} // namespace

// Written without branches: a value that is not below infinity (NaN or +inf) counts as 0, and -inf never wins
// over the starting 0.
float FiniteMaximumSerial(std::span<const float> run) {
    const float* values = run.data();
    const std::size_t count = run.size();
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    std::array<float, Lanes> lanes{};
    std::size_t i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        for (std::size_t k = 0; k < Lanes; ++k) {
            const float value = values[i + k];
            const float candidate = value < Infinity ? value : 0.0f;
            lanes[k] = candidate > lanes[k] ? candidate : lanes[k];
        }
    }
    float best = 0;
    for (; i < count; ++i) {
        const float value = values[i];
        best = value < Infinity && value > best ? value : best;
    }
    for (const float lane : lanes) {
        best = std::max(best, lane);
    }
    return best;
}

double FiniteMaximum(std::span<const float> values) {
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, values.size(), BlockSize), 0.0f,
        [&](const tbb::blocked_range<std::size_t>& block, float best) {
            return std::max(best, FiniteMaximumSerial(values.subspan(block.begin(), block.size())));
        },
        [](float a, float b) { return std::max(a, b); });
}

} // namespace halvorn
