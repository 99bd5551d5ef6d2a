#include "stacking/processor/FreedMemory.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace halvorn {

namespace {

// The allocator trim's pace: after a trim of t ms the next runs ceil(t / 40) frames later, 1 to 4.
constexpr double TrimMsPerFrame = 40;
constexpr int LongestTrimInterval = 4;

} // namespace

void FreedMemory::LetGo() {
    if (++m_sinceTrim < m_interval) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    malloc_trim(0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_interval = std::clamp(static_cast<int>(std::ceil(ms / TrimMsPerFrame)), 1, LongestTrimInterval);
    m_sinceTrim = 0;
}

} // namespace halvorn
