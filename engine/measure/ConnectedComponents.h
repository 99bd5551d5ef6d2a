#pragma once

#include "measure/Region.h"

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn {

// Collects the 4-connected regions of a mask.
struct ConnectedComponents {
    // Every region of the row-major mask (width x height bytes, nonzero = set), in raster order of each region's
    // first pixel, however small or large. Pixel indices are listed for regions of at most maxListed pixels;
    // larger ones carry only their count and box. Clears the mask. Uses an explicit stack, so a region of millions
    // of pixels is as safe as a small one.
    static std::vector<Region> Regions(std::span<std::uint8_t> mask, int width, int height, int maxListed);
};

} // namespace halvorn
