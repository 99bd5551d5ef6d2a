#pragma once

#include "sky/Wcs.h"

#include <string>

namespace halvorn {

// What the blind plate solver found: the refined projection and the values people read from it. The centre is
// the picture centre ((W - 1) / 2, (H - 1) / 2); angles are degrees here, as in records meant for people.
struct Solution {
    // The refined projection; its reference pixel is the picture centre, or the centre of the part of the picture
    // holding stars when that matched more stars.
    halvorn::Wcs Wcs{{}, 0, 0, 0, 0};
    double RaDeg = 0;                 // right ascension of the picture centre, degrees in [0, 360)
    double DecDeg = 0;                // declination of the picture centre, degrees
    double PixelScaleArcsec = 0;      // the square root of |det Cd|, arcseconds per pixel
    double RotationDeg = 0;           // Wcs.RotationDegrees(), [0, 360)
    int Parity = 0;                   // Wcs.Parity(): +1 or -1, opposite for a mirror image
    double FovWidthDeg = 0;           // picture width times the scale, degrees
    double FovHeightDeg = 0;          // picture height times the scale, degrees
    int Matched = 0;                  // picture-catalogue pairs behind the final fit
    double RmsPx = 0;                 // residual of the final fit, pixels; NaN when no refit succeeded
    double FalseAlarmProbability = 0; // the chance that the accepting match was a coincidence
    int PatternsTried = 0;            // picture patterns tried, the accepted one included

    // Field-wise equality in which two NaN fields are equal, so a solution equals its own copy.
    bool operator==(const Solution& other) const;
    std::string ToString() const;
};

} // namespace halvorn
