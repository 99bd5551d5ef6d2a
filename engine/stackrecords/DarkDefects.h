#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace halvorn {

// The hot pixels of a master dark, one rule for both stackers: a pixel more than 12 robust sigmas above the dark's
// central median, sigma being the median distance from it (scaled to a Gaussian's) over every fourth pixel of the
// central half, and at least the floor given.
struct DarkDefects {
    std::vector<std::uint8_t> Mask{}; // one per pixel of the dark, 1 for a hot pixel
    std::size_t Count = 0;
    double Limit = 0; // the excess over the median above which a pixel is hot, in the dark's units

    static DarkDefects Find(std::span<const float> dark, int width, int height, double sigmaFloor);
};

} // namespace halvorn
