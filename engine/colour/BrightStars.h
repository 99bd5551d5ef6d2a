#pragma once

#include "measure/Star.h"

#include <algorithm>
#include <span>
#include <vector>

namespace halvorn {

// The stars worth measuring for a colour: not saturated, with a flux, the `count` brightest of them (equal fluxes
// keep their list order).
inline std::vector<const Star*> BrightUnsaturatedStars(std::span<const Star> stars, std::size_t count) {
    std::vector<const Star*> usable;
    for (const Star& star : stars) {
        if (!star.Saturated && star.Flux > 0) {
            usable.push_back(&star);
        }
    }
    std::stable_sort(usable.begin(), usable.end(), [](const Star* a, const Star* b) { return a->Flux > b->Flux; });
    usable.resize(std::min(usable.size(), count));
    return usable;
}

} // namespace halvorn
