#pragma once

#include "sky/PixelPoint.h"
#include "sky/Wcs.h"
#include "support/TempDir.h"

#include <numbers>
#include <string>
#include <vector>

namespace halvorn::testing {

inline constexpr double ArcsecRad = std::numbers::pi / (180.0 * 3600.0);
inline constexpr int SkyWidth = 1000;
inline constexpr int SkyHeight = 500;
inline constexpr int PanelWidth = 600;
inline constexpr int Overlap = 200;
inline constexpr float SkyNoise = 0.001f;

// One generated sky of 160 stars on a known TAN solution, and panels cut from it as FITS stacks with their own
// sky solution: the mosaic tests stitch them and compare with the sky they came from.
struct MosaicSky {
    Wcs Truth{{{{-1.5 * ArcsecRad, 0}, {0, 1.5 * ArcsecRad}}}, 3.0, 0.4, (SkyWidth - 1) / 2.0, (SkyHeight - 1) / 2.0};
    std::vector<PixelPoint> Stars;
    std::vector<float> Plane;

    MosaicSky();
    // The same crop as three planes, each the sky scaled by its own factor.
    std::string ColourPanel(const TempDir& folder, const std::string& name, int x0, unsigned seed) const;
    // A crop of the sky from column x0 with its own solution (optionally off by `errorPx` columns), a sky level
    // added and noise.
    std::string Panel(const TempDir& folder, const std::string& name, int x0, double errorPx, float skyOffset,
                      unsigned seed) const;
};

} // namespace halvorn::testing
