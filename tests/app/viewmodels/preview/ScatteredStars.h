#pragma once

#include "measure/Star.h"

#include <cmath>
#include <random>
#include <vector>

namespace halvorn::testing {

// Scattered stars of a 128 x 128 frame, moved by (dx, dy) and turned by `turnDeg` about the centre: the same field
// every call, so two calls differ only by the move.
inline std::vector<Star> ScatteredStars(double dx, double dy, double turnDeg) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(10, 118);
    const double turn = turnDeg * 3.14159265358979 / 180;
    std::vector<Star> stars;
    for (int i = 0; i < 30; ++i) {
        const double x = place(random) - 64;
        const double y = place(random) - 64;
        stars.push_back({.X = 64 + x * std::cos(turn) - y * std::sin(turn) + dx,
                         .Y = 64 + x * std::sin(turn) + y * std::cos(turn) + dy,
                         .Flux = 1000.0 + 100 * i,
                         .SigmaMajor = 1.5,
                         .SigmaMinor = 1.5,
                         .Fwhm = 3.5});
    }
    return stars;
}

} // namespace halvorn::testing
