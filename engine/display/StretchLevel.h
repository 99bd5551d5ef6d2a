#pragma once

#include <span>
#include <string_view>

namespace halvorn {

// The three fixed strengths of the stack renders' display curve, chosen by index 0, 1, 2: where the background
// lands on the display and how far below it the black point sits. The live build-up shows the names.
struct StretchLevel {
    std::string_view Name;   // what the build-up view shows for the level
    double BackgroundTarget; // display level 0..1 of the background
    double BlackClip;        // black point, in noise sigmas from the background (negative: below it)

    // The three levels, "Normal", "Strong", "Extreme".
    static std::span<const StretchLevel> All();

    // The level of an index clamped to 0..2.
    static const StretchLevel& At(int level);
};

} // namespace halvorn
