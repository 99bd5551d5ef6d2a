#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

namespace halvorn::GradientFit {

// The built-in gradient fit works on a grid of tiles: 32 on the picture's long side, at least 4 on its short side.
// Tile matrices (levels, masks) are row-major, TilesY rows of TilesX columns.
struct TileGrid {
    int TilesX = 0;
    int TilesY = 0;

    int Count() const { return TilesX * TilesY; }
    bool operator==(const TileGrid&) const = default;
};

// A true/false value per tile (1 or 0), row-major.
using TileMask = std::vector<std::uint8_t>;

// The levels of one plane's tiles and which of them had enough data, with the tiles' centre coordinates in pixels.
struct TileLevels {
    TileGrid Grid;
    std::vector<double> Levels;   // the robust level of each valid tile; 0 for an invalid one
    TileMask Valid;               // the tile held at least 80 % data and at least 16 data pixels
    std::vector<double> CentresX; // pixel x of each tile column's centre
    std::vector<double> CentresY; // pixel y of each tile row's centre
};

// The grid of a width x height picture.
TileGrid GridOf(int width, int height);

// The t + 1 edges of t tiles over n pixels: edge[i] = nearest(i n / t), ties to even, in 64-bit arithmetic.
std::vector<int> Edges(int pixels, int tiles);

// A pixel coordinate mapped to -1..1 over a size of n pixels: 2v / max(1, n - 1) - 1.
double Normal(double value, int size);

// True when a sample counts as data: finite and not exactly 0.
inline bool IsData(float value) {
    return value != 0.0F && value - value == 0.0F;
}

// Samples the tiles of one plane (a parallel loop that ends with Cancelled when stopped).
TileLevels TileSamples(std::span<const float> plane, int width, int height, TileGrid grid, std::stop_token stop);

// Samples the tiles of every plane of a picture, each array once: the samples of a plane that is an earlier
// plane's array are a copy of that plane's. For callers that both assess a picture and remove its gradient.
std::vector<TileLevels> SamplePlanes(std::span<const std::span<const float>> planes, int width, int height,
                                     std::stop_token stop);

// An iterative 2.5-sigma clip of the values around their median (at most 6 passes); the mean of what is left.
double RobustLevel(std::span<const float> values);

// The median of sorted values (the mean of the two middle ones for an even count); 0 when empty.
double SortedMedian(std::span<const double> sorted);
// The median of any values, by the same rule.
double Median(std::vector<double> values);
// 1.4826 x the median of the absolute deviations from the median.
double RobustSigma(std::span<const double> values);

// Refuses planes a process cannot work on: none, a count other than one or three, or a plane whose length is not
// width x height (std::invalid_argument: a caller's mistake, not the user's).
void RequirePictureShape(std::span<const std::span<const float>> planes, int width, int height);

// The number of true tiles of a mask.
int Count(const TileMask& mask);

} // namespace halvorn::GradientFit
