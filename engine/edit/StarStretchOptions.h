#pragma once

#include "edit/LayerLook.h"

#include <string>

namespace halvorn {

struct NumberCulture;

// The workflow's short form of a stars look: seven settings turned into a full stars look. No defaults of its own;
// the workflow makes it with 0.15, 1.2, 0, 0.65, 0.65, 1.0, 0.
struct StarStretchOptions {
    double Brightness = 0;
    double Saturation = 0;
    double Tightness = 0;
    double ColorKeep = 0;
    double CoreSoftness = 0;
    double Strength = 0;
    double HaloMagenta = 0;

    // The default stars look with these settings, each clamped to its range (a NaN passes unchanged).
    LayerLook ToLayerLook() const;

    // The line of the workflow's step list, numbers in the given culture:
    // "brightness 0.15, saturation 1.20, core softness 65 %, tightness 0 %[, magenta halos 30 %]".
    std::string Describe(const NumberCulture& culture) const;

    // NaN equals NaN.
    bool operator==(const StarStretchOptions& other) const;
    std::size_t Hash() const;
    std::string ToString() const;
};

} // namespace halvorn
