#pragma once

#include "support/SyntheticFrame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvorn::testing {

struct HotPixelMosaicSettings {
    int Side = 800;
    int Stars = 400;
    int HotPixels = 400;
    std::uint64_t Seed = 4;    // the frame and its stars
    std::uint32_t HotSeed = 5; // where the hot pixels go and how bright they are
};

// An RGGB mosaic (red gain 0.7, blue 1.4) of sharp, undersampled stars, whose same-colour ring two pixels out has
// faded as far as around a hot pixel, with lone hot pixels 2,000 to 22,000 counts above the sky, each at least 8
// pixels from every star and 5 from every other hot pixel.
struct HotPixelMosaic {
    std::vector<SyntheticStar> Stars;
    std::vector<float> Mosaic;
    std::vector<std::size_t> Hot; // indices into Mosaic
    int Side = 0;

    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(Side) + static_cast<std::size_t>(x);
    }
    // The mosaic pixel under a star's centre.
    std::size_t Core(const SyntheticStar& star) const;
};

HotPixelMosaic MakeHotPixelMosaic(const HotPixelMosaicSettings& settings);

} // namespace halvorn::testing
