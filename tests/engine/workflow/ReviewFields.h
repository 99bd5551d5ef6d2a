#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace halvorn::testing {

// A sky of `sky` with Gaussian noise of `noise` and a round nebula of peak `nebula` (sigma 60 px) in the middle of
// a width x height plane, seeded: the reduced reviews' test pictures.
inline std::vector<float> NebulaField(int width, int height, float sky, float nebula, float noise, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> grain(sky, noise);
    std::vector<float> plane(static_cast<std::size_t>(width) * height);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            plane[static_cast<std::size_t>(y) * width + x] =
                grain(random) + static_cast<float>(nebula * std::exp(-r2 / (2 * 60.0 * 60.0)));
        }
    }
    return plane;
}

} // namespace halvorn::testing
