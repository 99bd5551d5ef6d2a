#pragma once

#include <limits>
#include <string>

namespace halvorn {

// One detected star. Positions are pixels of the measured plane, 0-based, with pixel centres at integer values and
// rows counted in stored order (bottom row first). Only detection fills the first nine fields; the four weighted
// and photometric fields stay NaN until the frame analysis or the photometry fills them.
struct Star {
    double X = 0;           // intensity-weighted centroid column, pixels
    double Y = 0;           // intensity-weighted centroid row, pixels
    double Flux = 0;        // sum of (pixel - local background) over the detected pixels; the brightness key
    double SigmaMajor = 0;  // major-axis standard deviation from the second moments, pixels (at least 1)
    double SigmaMinor = 0;  // minor-axis standard deviation, pixels (at least 0.1)
    double Ellip = 0;       // 1 - SigmaMinor / SigmaMajor
    double Fwhm = 0;        // diameter of the detected region, 2 sqrt(pixel count / pi), pixels
    double Background = 0;  // local sky level under the star (the median of its tile)
    bool Saturated = false; // the brightest pixel of the star's box is above the saturation level
    double WEllip = std::numeric_limits<double>::quiet_NaN(); // Gaussian-weighted ellipticity
    double WAngle = std::numeric_limits<double>::quiet_NaN(); // direction of the weighted elongation, degrees [0, 180)
    double WFwhm = std::numeric_limits<double>::quiet_NaN();  // FWHM from adaptive weighted moments, pixels
    double ApFlux = std::numeric_limits<double>::quiet_NaN(); // aperture-photometry flux

    // Field-wise equality in which two NaN fields are equal: an unmeasured field is "absent", and a star must
    // equal its own copy (records holding star lists compare with their defaulted ==).
    bool operator==(const Star& other) const;

    std::string ToString() const;
};

} // namespace halvorn
