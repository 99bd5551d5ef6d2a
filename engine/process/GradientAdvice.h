#pragma once

#include <string>

namespace halvorn {

// Whether a picture has enough plain sky for gradient removal: a field filled with Milky Way clouds, extended
// nebulosity or dark dust would lose its faint clouds and have its dust lanes darkened by a fitted background.
struct GradientAdvice {
    bool ShouldSkip = false;
    double CleanSkyFraction = 1;       // share of the valid tiles that are clean sky, 0..1
    double StructureContrastSigma = 0; // spread of the tile residuals from 15 % to 85 %, in units of the noise
    int EmptyQuadrants = 0;            // quadrants of the tile grid with tiles but almost no clean sky, 0..4
    std::string Reason;                // the text shown when ShouldSkip; empty otherwise

    bool operator==(const GradientAdvice&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
