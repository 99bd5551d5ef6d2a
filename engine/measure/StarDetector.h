#pragma once

#include "measure/DetectionOptions.h"
#include "measure/Star.h"
#include "measure/TileBackground.h"

#include <span>
#include <vector>

namespace halvorn {

class FitsImage;

// Finds stars in a picture's data plane: a grid of sky level and noise over square tiles, a mask of the pixels a
// fixed number of noise units above their tile's sky, a 2x2 opening of the mask, its 4-connected regions of a
// plausible size, each measured by its intensity moments. Stateless; calls for different pictures may run at once,
// and every result is the same whatever the number of threads.
struct StarDetector {
    // The tile size of the frame analysis (also that of the star overlay, picture alignment and a finished stack).
    static constexpr int DefaultTileSize = 256;

    // The tile grid of the picture's Data plane; an empty grid for a picture without samples.
    static TileBackground ComputeTileBackground(const FitsImage& image, int tileSize);

    // The tile grid of one plane of width x height samples (row-major), e.g. a colour plane.
    static TileBackground ComputeTileBackground(std::span<const float> plane, int width, int height, int tileSize);

    // The level above which a star counts as saturated: from the header's SATURATE, else from the white level of the
    // picture's integer sample format, else (floating-point samples) from the plane's largest value (peak, as
    // Stats::MaxOrZero gives it); positive infinity for a floating-point plane scaled to 0 ... 1.
    static double SaturationLevel(const FitsImage& image, double peak);

    // The stars of the picture's Data plane, in raster order of each region's first pixel, marked and kept as the
    // options say over the picture's tile grid.
    static std::vector<Star> Detect(const FitsImage& image, const TileBackground& background,
                                    const DetectionOptions& options);

    // The same on one plane of width x height samples.
    static std::vector<Star> Detect(std::span<const float> plane, int width, int height,
                                    const TileBackground& background, const DetectionOptions& options);

    // The stars of the picture with every default: the default tile grid, the saturation level from the header or
    // the plane's peak, the default threshold and region sizes of DetectionOptions.
    static std::vector<Star> DetectWithDefaults(const FitsImage& image);
};

} // namespace halvorn
