#pragma once

#include <memory>
#include <vector>

namespace halvorn {

class MosaicPanel;

// One panel resampled onto its rectangle of the canvas: a plane per channel (NaN where the panel has no data) and
// the feather weight (0..1, 0 where no data), kept after stitching so trims recompose without warping again.
struct WarpedPanel {
    std::shared_ptr<MosaicPanel> Panel;
    std::vector<std::vector<float>> Planes;
    std::vector<float> Weight;
    std::vector<float> SkyLevels;  // per channel; empty until measured
    std::vector<float> SkySpreads; // per channel; empty until measured
    int X0 = 0;                    // canvas column of the rectangle's first pixel
    int Y0 = 0;                    // canvas row of the rectangle's first pixel
    int Width = 0;
    int Height = 0;

    // Measures each channel's sky level (the 20th percentile of well-weighted samples) and spread (85th percentile
    // above it) once; planes with too few samples keep 0.
    void EnsureSkyStats();
};

} // namespace halvorn
