/*
 * Keeps the display strengths in one constant table, which both lookups hand out without copying.
 */
#include "display/StretchLevel.h"

#include <algorithm>
#include <array>

namespace halvorn {

namespace {

constexpr std::array<StretchLevel, 3> Levels{{
    {.Name = "Normal", .BackgroundTarget = 0.15, .BlackClip = -3.0},
    {.Name = "Strong", .BackgroundTarget = 0.25, .BlackClip = -2.8},
    {.Name = "Extreme", .BackgroundTarget = 0.4, .BlackClip = -2.0},
}};

} // namespace

std::span<const StretchLevel> StretchLevel::All() {
    return Levels;
}

const StretchLevel& StretchLevel::At(int level) {
    // Clamping comes before the cast, so -1 reads entry 0 and 7 reads entry 2.
    return Levels[static_cast<std::size_t>(std::clamp(level, 0, static_cast<int>(Levels.size()) - 1))];
}

} // namespace halvorn
