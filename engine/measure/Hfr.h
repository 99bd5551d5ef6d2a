#pragma once

#include "measure/Star.h"

#include <span>
#include <string>

namespace halvorn {

class FitsImage;

// The half-flux radii of a frame's stars summarised: all 0 when no star gave a radius.
struct HfrSummary {
    double Median = 0; // median half-flux radius, pixels of the measured plane
    double Spread = 0; // 1.4826 x the median absolute deviation from Median, pixels
    int Count = 0;     // stars that gave a radius

    bool operator==(const HfrSummary&) const = default;
    std::string ToString() const;
};

// Half-flux radius: the radius around a star's centroid inside which half of its light above the sky falls,
// found from a histogram of half-pixel rings out to three times the star's size. Stateless; results never depend on
// the number of threads.
struct Hfr {
    // The median and robust spread of the radii of the unsaturated stars. A star whose Background is not above 0 is
    // measured against fallbackSky. With referenceSize above 0 (pixels), stars whose Fwhm is below half of it or
    // above twice it are passed over: blends and hot-pixel clusters would pull the median away.
    static HfrSummary Measure(const FitsImage& image, std::span<const Star> stars, double fallbackSky,
                              double referenceSize);

    // One star's half-flux radius in pixels, or 0 when no pixel near it rises above the sky. A star near the edge
    // is measured on the part of its disc inside the picture.
    static double MeasureStar(const FitsImage& image, const Star& star, double fallbackSky);
};

} // namespace halvorn
