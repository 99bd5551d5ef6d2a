#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// A finished stack measured by the frame analyser, as two stacks of one target are compared.
struct StackMeasurement {
    std::string Label;                    // the stack's name
    int Frames = 0;                       // frames in the stack
    int Stars = 0;                        // stars found
    double Fwhm = 0;                      // star FWHM, pixels
    std::optional<double> FwhmArcsec{};   // star FWHM, arcseconds (none without a pixel scale)
    std::optional<double> Eccentricity{}; // Moffat eccentricity
    double Noise = 0;                     // background noise, data units
    double StarSnr = 0;                   // median signal-to-noise ratio of the 200 brightest stars
    double Sky = 0;                       // sky level, data units
    // The file names of the frames the stack used, sorted; empty when they are not known.
    std::vector<std::string> FrameNames{};

    // Arcseconds per stack pixel, from the FWHM in both units; none without a pixel scale.
    std::optional<double> PixelScale() const;

    // NaN equals NaN.
    bool operator==(const StackMeasurement& other) const;
    // "StackMeasurement { Label = ..., FwhmArcsec = , ... }" (an absent value prints as nothing, the frames' names
    // as their count).
    std::string ToString() const;
};

// One row of the stack statistics panel: a formatted value and, against a reference, its formatted relative change
// and whether that is an improvement (absent when undecided).
struct StackMetric {
    std::string Name;
    std::string Value;
    std::optional<std::string> Change{};
    std::optional<bool> Better{};

    bool operator==(const StackMetric&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
