#pragma once

#include "colour/ColourPalette.h"

#include <string>
#include <vector>

namespace halvorn {

// The colour pictures a target's filters would give but for too few usable frames in some of them, and why.
struct ColourShortfall {
    std::string Target{};
    // In the order Lrgb, Rgb, Sho, Hoo.
    std::vector<ColourPalette> Palettes{};
    // "A color picture needs at least 2 usable frames of each filter: R has 1."
    std::string Reason{};
};

} // namespace halvorn
