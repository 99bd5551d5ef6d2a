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

// The canvas of a mosaic: its tangent point, scale, rotation, parity, size and projection, the plate solution that
// describes it and the panels it was planned for. Canvas pixels are 0-based with centres at integer values, rows
// stored bottom row first like the panels' own, and the canvas takes the panels' parity, so that its rows run the
// way theirs do: a panel is laid on it turned, never mirrored.
struct MosaicLayout {
    std::vector<std::shared_ptr<MosaicPanel>> Panels;
    PlateSolution Plate;
    double CenterRa = 0;  // tangent point, radians
    double CenterDec = 0; // tangent point, radians
    double Scale = 0;     // radians per canvas pixel
    double Rotation = 0;  // radians: the direction of the canvas's x axis on the sky, as a panel's atan2(CdYX, -CdXX)
    // The panels' parity: their CD determinant is above 0 (north up puts east on the right), so the canvas's y axis
    // runs the other way from the standard one (determinant below 0).
    bool Mirrored = false;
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
