#pragma once

#include "measure/Star.h"

#include <span>
#include <vector>

namespace halvorn {

// The robust picture statistics the narrowband blend, the dual-band split and the mosaic share: a tile-grid sky
// level and noise, box smoothing and the continuum shares of a line picture. Values that are 0, infinite or NaN are
// no data. Every median is the upper one (the element at index n / 2).
namespace NarrowbandStatistics {

// A tile of the 8 x 8 grid the statistics are taken on: columns [X0, X1), rows [Y0, Y1). Tiles are width / 8 by
// height / 8; the last of each row and column reaches the picture's edge.
struct GridTile {
    int X0 = 0;
    int X1 = 0;
    int Y0 = 0;
    int Y1 = 0;
};
std::vector<GridTile> GridTiles(int width, int height);
// The row and column step that samples about `samples` pixels of the tile.
int SampleStep(const GridTile& tile, double samples);

// The sky of an 8 x 8 tile grid: the pooled samples of the darkest tiles but the very darkest; 0 when nothing can
// be sampled.
double SkyOf(std::span<const float> plane, int width, int height);
// The noise (a standard deviation) of the darker half of the tiles; 0 when nothing can be sampled.
double Spread(std::span<const float> plane, int width, int height);
// The median absolute deviation of the values from the centre.
double MedianDeviation(std::span<const float> values, double centre);
// The box mean of size 2 radius + 1, edges repeated; a new plane.
std::vector<float> SmoothBox(std::span<const float> plane, int width, int height, int radius);
// The line's continuum share from the picture's bright broadband pixels; NaN when it cannot be measured.
double EstimateContinuumRatio(std::span<const float> broadband, double broadbandSky, std::span<const float> line,
                              double lineSky, int width, int height);
// How many times brighter the stars are in the line picture than in the reference; NaN with fewer than 12 measured.
double ContinuumRatio(std::span<const float> reference, std::span<const float> line, int width, int height,
                      std::span<const Star> stars, double defaultRadiusPx);

} // namespace NarrowbandStatistics
} // namespace halvorn
