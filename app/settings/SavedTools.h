#pragma once

#include "process/DenoiseOptions.h"

#include <string>

namespace halvorn::app {

// The picture editor's last settings of its sharpening, star-removal, noise-reduction and gradient-removal
// panels (the editor holds them to its ranges when it loads them).
struct SavedTools {
    double BlurStars = 0.5;               // sharpening of stars, 0 to 1
    double BlurNonstellar = 0.5;          // sharpening of non-stellar detail, 0 to 1
    double BlurHalos = 0;                 // halo adjustment, -0.5 to 0.5
    bool BlurAutoPsf = true;              // measure the star profile automatically
    double BlurPsf = 3;                   // star profile diameter in pixels when not automatic
    bool BlurCorrectOnly = false;         // correct the stars only, without sharpening
    bool StarUnscreen = false;            // star removal with the unscreen option
    // The noise reduction's settings, starting from the panel's preset.
    double DenoiseStrength = DenoiseOptions::PanelDefaults().Strength;   // noise-reduction strength
    int DenoiseIterations = DenoiseOptions::PanelDefaults().Iterations; // noise-reduction passes, 1 to 5
    bool DenoiseSeparateColor = DenoiseOptions::PanelDefaults().SeparateColor; // treat colour noise separately
    // treat fine and coarse noise separately
    bool DenoiseSeparateFrequency = DenoiseOptions::PanelDefaults().SeparateFrequency;
    double DenoiseHfIntensity = DenoiseOptions::PanelDefaults().HfIntensity; // fine brightness noise strength
    double DenoiseHfColor = DenoiseOptions::PanelDefaults().HfColor;         // fine colour noise strength
    double DenoiseLfIntensity = DenoiseOptions::PanelDefaults().LfIntensity; // coarse brightness noise strength
    double DenoiseLfColor = DenoiseOptions::PanelDefaults().LfColor;         // coarse colour noise strength
    double DenoiseScale = DenoiseOptions::PanelDefaults().Scale;             // pixels dividing fine from coarse noise
    int GradientMethod = 0;               // gradient-removal method index
    bool GradientDivide = false;          // divide by the gradient instead of subtracting it
    bool GradientLocal = false;           // also follow local changes
    double GradientSmoothing = 0.3;       // gradient smoothing
    double GradientDegree = 1;            // polynomial degree, 1 to 4 (1 to 6 with method 2)
    double GradientSmoothness = 1;        // gradient smoothness

    bool operator==(const SavedTools&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
