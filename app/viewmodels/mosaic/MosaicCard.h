#pragma once

#include "common/NumberCulture.h"
#include "stores/MosaicRecipe.h"

#include <string>

namespace halvorn::app {

// One stored mosaic recipe as the Mosaics view shows it: its title, a badge of its panels (or of those missing),
// its size and time, and a tip naming its options and panel files. The files are looked at when the card is made.
struct MosaicCard {
    MosaicRecipe Recipe;
    std::string Title;
    bool HasMissing = false;
    std::string Badge;    // "4 panels", or "1 panel missing"
    std::string Subtitle; // "9000 × 6000 · 28 Dec 2026 11:05"
    std::string Tip;

    static MosaicCard Of(MosaicRecipe recipe, const NumberCulture& culture);
};

} // namespace halvorn::app
