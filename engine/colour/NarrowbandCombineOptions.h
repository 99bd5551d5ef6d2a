#pragma once

#include "colour/ColourPalette.h"

#include <string>

namespace halvorn {

struct NumberCulture;

// The settings of a narrowband picture's tuning: per line a gain about its sky and a smoothing of its faint parts,
// and the colour-noise smoothing of the whole picture. The record holds any value; the tuning clamps them when it
// applies them. The SII fields act only on SHO pictures; the OIII ones act on green and blue of the others.
struct NarrowbandCombineOptions {
    double SmoothOiii = 0;     // 0 to 1
    double SmoothHa = 0;       // 0 to 1
    double SmoothSii = 0;      // 0 to 1
    double GainOiii = 1;       // 0 to 12
    double GainHa = 1;         // 0 to 12
    double GainSii = 1;        // 0 to 12
    double ChromaSmooth = 0.5; // 0 to 1; brightness untouched

    // Field by field, NaN equal to NaN.
    bool operator==(const NarrowbandCombineOptions& other) const;
    // "NarrowbandCombineOptions { SmoothOiii = 0, ... }" with the culture's numbers.
    std::string ToString(const NumberCulture& culture) const;
    // The tuning step's note: the values as stored (not clamped), gains as "0.00" and amounts as whole percentages,
    // naming only the lines the palette has.
    std::string Describe(ColourPalette palette, const NumberCulture& culture) const;
};

} // namespace halvorn
