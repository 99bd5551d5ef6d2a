#pragma once

#include "measure/Star.h"

#include <span>
#include <vector>

namespace halvorn {

// The colour steps shared by the renders of linear planes: aperture photometry and the star colour gains that
// balance red and blue against green.
class ColourRender {
public:
    ColourRender() = delete;

    // The background-subtracted flux of a circular aperture of the given radius around (x, y) in a plane of width x
    // height values, the sky taken as the lower quartile of a surrounding annulus. NaN when the annulus leaves the
    // plane, when the box holds a NaN or zero pixel (no data there), or when too few sky pixels remain.
    static double ApertureFlux(std::span<const float> plane, int width, int height, double x, double y, double radius);

    // One gain per plane: for three planes [red, green, blue], green / red and green / blue of the brightest
    // unsaturated stars' aperture fluxes (a trimmed mean, clamped to 0.25..8), green 1; all 1 for any other plane
    // count or when fewer than 12 stars measure. The aperture grows with each star's size from smallestRadius to
    // 22 pixels; a smallestRadius above 22 is a caller error (std::invalid_argument) once a star has a size.
    static std::vector<double> MeasureGains(std::span<const std::span<const float>> planes, int width, int height,
                                            std::span<const Star> stars, double smallestRadius);
};

} // namespace halvorn
