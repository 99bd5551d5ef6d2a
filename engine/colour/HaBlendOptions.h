#pragma once

#include <string>

namespace halvorn {

struct NumberCulture;

// The settings of one Ha (and OIII) blend. The record holds any value; the blend clamps them when it applies them.
struct HaBlendOptions {
    double RedAmount = 0.85;       // weight of the Ha emission added to red; also scales the Balmer shares
    double LuminanceAmount = 0.2;  // extra brightness of emission regions; only above 0
    double Threshold = 1.8;        // signal-to-noise gate of the emission; at most 0.0001 switches it off
    double ContinuumScale = 1.0;   // on the measured star-continuum share taken from each line (0.2 to 2.5)
    double BalmerBlue = 0.08;      // share of the red Ha addition that also goes to blue (0 to 0.5)
    double Smoothing = 0.45;       // how much emission comes from the smoothed scales (0 to 1)
    double OiiiAmount = 0.65;      // weight of the OIII emission added to blue, 0.85 of it to green (0 to 1.5)

    // Field by field, NaN equal to NaN.
    bool operator==(const HaBlendOptions& other) const;
    // "HaBlendOptions { RedAmount = 0.85, ... }" with the culture's numbers.
    std::string ToString(const NumberCulture& culture) const;
};

} // namespace halvorn
