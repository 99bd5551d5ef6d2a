#pragma once

#include "measure/Star.h"

#include <span>
#include <vector>

namespace halvorn {

// The star signal-to-noise ratio of each plane of a stack or colour picture: how far its stars stand out of its
// sky noise, to compare channels and stacks.
class StarSnrOfPlanes {
public:
    StarSnrOfPlanes() = delete;

    // One value per plane (each width x height samples, in the stars' row order): the upper median, over the 200
    // brightest unsaturated stars of positive flux and size, of the aperture flux (radius 1.2 x the star's size)
    // over the sky noise in that aperture, the noise being the median of the plane's 256-pixel tile noises.
    // 0 for a plane where fewer than 12 stars measure.
    static std::vector<double> Measure(std::span<const std::span<const float>> planes, int width, int height,
                                       std::span<const Star> stars);
};

} // namespace halvorn
