#pragma once

#include "mosaic/MosaicOptions.h"
#include "mosaic/MosaicPanel.h"
#include "sky/PixelPoint.h"
#include "sky/PlateSolution.h"
#include "sky/SkyPoint.h"

#include <memory>
#include <optional>
#include <vector>

namespace halvorn {

// The canvas of a mosaic: its tangent point, scale, rotation, size and projection, the plate solution that
// describes it and the panels it was planned for. Canvas pixels are 0-based with centres at integer values, rows
// from the bottom like the panels' own.
struct MosaicLayout {
    std::vector<std::shared_ptr<MosaicPanel>> Panels;
    PlateSolution Plate;
    double CenterRa = 0;  // tangent point, radians
    double CenterDec = 0; // tangent point, radians
    double Scale = 0;     // radians per canvas pixel
    double Rotation = 0;  // radians
    int Width = 0;
    int Height = 0;
    MosaicProjection Projection = MosaicProjection::GnomonicTan;

    // The canvas pixel of a sky direction (radians); none where the projection fails.
    std::optional<PixelPoint> SkyToMosaicPixel(double ra, double dec) const;
    // The sky direction (radians) of a canvas pixel.
    SkyPoint MosaicPixelToSky(double x, double y) const;
    double FovWidthDeg() const;
    double FovHeightDeg() const;
};

} // namespace halvorn
