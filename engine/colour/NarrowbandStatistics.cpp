/*
 * Measures the sky level and noise of a picture plane, smooths it, and works out how strongly a
 * line picture repeats the light of a broader one. Sky and noise share their first step: the plane
 * is cut into a grid, each tile is sampled thinly, and the tiles are sorted from dark to bright so
 * that the faint ones can be picked. The pixel-based ratio builds on that noise and on sky levels
 * passed in, while the star-based ratio needs neither. No state is kept between calls. Too little
 * data gives 0 for sky and noise, and NaN for the ratios.
 */
#include "colour/NarrowbandStatistics.h"

#include "colour/BrightStars.h"
#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "display/ColourRender.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorn {

namespace {

constexpr int GridTileCount = 8;
constexpr double TileSamples = 4000;
// A tile with fewer usable samples is left out whole, since its median would rest on too few
// values.
constexpr std::size_t TileMinimum = 32;
constexpr double SkyShare = 0.35;
constexpr double EstimateSamples = 250'000;
constexpr std::size_t EstimateMinimum = 64;
constexpr std::size_t RatioStars = 300;
constexpr std::size_t RatioMinimum = 12;
constexpr int ColumnBlock = 64;

bool Counts(float value) {
    return value != 0 && std::isfinite(value);
}

// The usable samples of one grid tile with their upper median. Samples is never empty in a tile
// that SampleTiles returns.
struct Tile {
    std::vector<float> Samples;
    float Median = 0;
};

// Gives the tiles from darkest to brightest, not in grid order. The result is empty when no tile
// holds 32 usable samples, and SkyOf and Spread test for that before they index it.
std::vector<Tile> SampleTiles(std::span<const float> plane, int width, int height) {
    std::vector<Tile> tiles;
    for (const NarrowbandStatistics::GridTile& grid : NarrowbandStatistics::GridTiles(width, height)) {
        const int step = NarrowbandStatistics::SampleStep(grid, TileSamples);
        Tile tile;
        for (int y = grid.Y0; y < grid.Y1; y += step) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (int x = grid.X0; x < grid.X1; x += step) {
                const float value = plane[row + static_cast<std::size_t>(x)];
                if (Counts(value)) {
                    tile.Samples.push_back(value);
                }
            }
        }
        if (tile.Samples.size() < TileMinimum) {
            continue;
        }
        std::vector<float> copy = tile.Samples;
        tile.Median = NanOrder::UpperMedian(std::span<float>(copy));
        tiles.push_back(std::move(tile));
    }
    // The samples are finite, so the medians can be ordered with a plain less-than. Tiles with
    // equal medians stay in grid order, which keeps the choice of tiles repeatable.
    std::stable_sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) { return a.Median < b.Median; });
    return tiles;
}

} // namespace

namespace NarrowbandStatistics {

// The integer division leaves a remainder that the last tile takes: a width of 100 gives seven
// tiles of 12 columns and a last one from 84 to 100.
std::vector<GridTile> GridTiles(int width, int height) {
    const int tileWidth = std::max(1, width / GridTileCount);
    const int tileHeight = std::max(1, height / GridTileCount);
    std::vector<GridTile> tiles;
    for (int j = 0; j < GridTileCount; ++j) {
        const int y0 = j * tileHeight;
        const int y1 = j == GridTileCount - 1 ? height : std::min(height, y0 + tileHeight);
        for (int i = 0; i < GridTileCount; ++i) {
            const int x0 = i * tileWidth;
            const int x1 = i == GridTileCount - 1 ? width : std::min(width, x0 + tileWidth);
            // In a picture narrower or lower than 8 pixels the later tiles start at or past the
            // edge and are dropped, so a width of 5 gives five columns of tiles. Callers must not
            // count on 64 tiles.
            if (x0 < x1 && y0 < y1) {
                tiles.push_back(GridTile{.X0 = x0, .X1 = x1, .Y0 = y0, .Y1 = y1});
            }
        }
    }
    return tiles;
}

int SampleStep(const GridTile& tile, double samples) {
    const double area = std::max(1.0, static_cast<double>(tile.X1 - tile.X0) * (tile.Y1 - tile.Y0));
    // Rounding down takes rather more samples than asked for: 500 x 500 pixels and 4000 samples
    // give the root of 62.5, so step 7 and 72 x 72 = 5184 samples. The step is at least 1, without
    // which the sampling loops would not advance.
    return std::max(1, static_cast<int>(std::sqrt(area / samples)));
}

// The result is not scaled to a standard deviation; Spread does that. For 1, 2, 4, 9 around 4 the
// sorted deviations are 0, 2, 3, 5 and the result is 3.
double MedianDeviation(std::span<const float> values, double centre) {
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (const float value : values) {
        deviations.push_back(std::abs(value - centre));
    }
    return NanOrder::UpperMedian(std::span<double>(deviations));
}

double SkyOf(std::span<const float> plane, int width, int height) {
    const std::vector<Tile> tiles = SampleTiles(plane, width, height);
    if (tiles.empty()) {
        return 0;
    }
    // With 8 tiles or more the darkest is passed over, so that one odd tile, such as a dark
    // corner, does not set the sky. Of 64 tiles, 0.35 x 64 gives 22, and tiles 1 to 22 are pooled.
    const std::size_t start = tiles.size() >= 8 ? 1 : 0;
    const std::size_t count = std::max<std::size_t>(1, static_cast<std::size_t>(SkyShare * tiles.size()));
    std::vector<float> pool;
    for (std::size_t t = start; t < std::min(tiles.size(), start + count); ++t) {
        pool.insert(pool.end(), tiles[t].Samples.begin(), tiles[t].Samples.end());
    }
    return NanOrder::UpperMedian(std::span<float>(pool));
}

double Spread(std::span<const float> plane, int width, int height) {
    const std::vector<Tile> tiles = SampleTiles(plane, width, height);
    if (tiles.empty()) {
        return 0;
    }
    // Half of the tiles, but at least 4 where there are that many: 64 tiles give 32, 5 give 4 and
    // 3 give 3. Each tile is measured around its own median, so differences in level between tiles
    // do not count as noise.
    const std::size_t count = std::min(tiles.size(), std::max<std::size_t>(4, tiles.size() / 2));
    std::vector<double> noises;
    for (std::size_t t = 0; t < count; ++t) {
        noises.push_back(GaussianSigmaPerMad * MedianDeviation(tiles[t].Samples, tiles[t].Median));
    }
    return NanOrder::UpperMedian(std::span<double>(noises));
}

// Two passes, first along the rows and then down the columns, each with a running sum, so the cost
// per pixel does not grow with the radius. The values must be finite: a NaN that enters a running
// sum stays in it to the end of the row or column.
std::vector<float> SmoothBox(std::span<const float> plane, int width, int height, int radius) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const double size = 2.0 * radius + 1;
    std::vector<float> across(pixels);
    tbb::parallel_for(0, height, [&](int y) {
        const float* in = plane.data() + static_cast<std::size_t>(y) * width;
        float* out = across.data() + static_cast<std::size_t>(y) * width;
        const auto at = [&](int x) { return static_cast<double>(in[std::clamp(x, 0, width - 1)]); };
        double sum = 0;
        for (int k = -radius; k <= radius; ++k) {
            sum += at(k);
        }
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<float>(sum / size);
            // The window moves on by one pixel. For a row 1, 2, 6 with radius 1 the sums are 4, 9
            // and 14, with the edge pixels repeated. The sum is a double to keep the rounding of
            // many additions small.
            sum += at(x + radius + 1) - at(x - radius);
        }
    });
    std::vector<float> smoothed(pixels);
    const int blocks = (width + ColumnBlock - 1) / ColumnBlock;
    // Each task owns up to 64 columns and walks them row by row, which follows the memory layout
    // and keeps the tasks from writing the same pixels. A width of 130 makes 3 blocks, the last
    // with 2 columns.
    tbb::parallel_for(0, blocks, [&](int block) {
        const int x0 = block * ColumnBlock;
        const int x1 = std::min(width, x0 + ColumnBlock);
        std::vector<double> sums(static_cast<std::size_t>(x1 - x0), 0.0);
        const auto row = [&](int y) {
            return across.data() + static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * width;
        };
        for (int k = -radius; k <= radius; ++k) {
            const float* r = row(k);
            for (int x = x0; x < x1; ++x) {
                sums[x - x0] += r[x];
            }
        }
        for (int y = 0; y < height; ++y) {
            float* out = smoothed.data() + static_cast<std::size_t>(y) * width;
            const float* entering = row(y + radius + 1);
            const float* leaving = row(y - radius);
            for (int x = x0; x < x1; ++x) {
                out[x] = static_cast<float>(sums[x - x0] / size);
                sums[x - x0] += static_cast<double>(entering[x]) - leaving[x];
            }
        }
    });
    return smoothed;
}

double EstimateContinuumRatio(std::span<const float> broadband, double broadbandSky, std::span<const float> line,
                              double lineSky, int width, int height) {
    const double broadbandNoise = Spread(broadband, width, height);
    const double lineNoise = Spread(line, width, height);
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    // Written as negated comparisons so that a NaN noise is turned away together with 0.
    if (!(broadbandNoise > 0) || !(lineNoise > 0)) {
        return none;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t step = std::max<std::size_t>(1, pixels / static_cast<std::size_t>(EstimateSamples));
    std::vector<double> ratios;
    for (std::size_t i = 0; i < pixels; i += step) {
        const double b = broadband[i];
        const double l = line[i];
        if (!std::isfinite(b) || !std::isfinite(l) || l == 0) {
            continue;
        }
        // Only pixels more than 3 noise widths above the broadband sky count, which also keeps the
        // divisor above zero.
        if (b - broadbandSky > 3 * broadbandNoise && l - lineSky > 0) {
            ratios.push_back((l - lineSky) / (b - broadbandSky));
        }
    }
    if (ratios.size() < EstimateMinimum) {
        return none;
    }
    std::sort(ratios.begin(), ratios.end());
    // A rank below the middle leans away from pixels where line emission raises the ratio. Of 100
    // sorted ratios the one at index 35 is taken.
    return std::clamp(ratios[static_cast<std::size_t>(0.35 * ratios.size())], 0.01, 5.0);
}

double ContinuumRatio(std::span<const float> reference, std::span<const float> line, int width, int height,
                      std::span<const Star> stars, double defaultRadiusPx) {
    const std::vector<const Star*> usable = BrightUnsaturatedStars(stars, RatioStars);
    std::vector<double> ratios;
    for (const Star* star : usable) {
        // The radius is the same in both pictures, so the two fluxes cover the same area. A Fwhm
        // of 4 gives 8 pixels and one of 2 is raised to 6; a star without a Fwhm uses the default.
        const double radius = star->Fwhm > 0 ? std::clamp(2 * star->Fwhm, 6.0, 20.0) : defaultRadiusPx;
        const double inReference = ColourRender::ApertureFlux(reference, width, height, star->X, star->Y, radius);
        const double inLine = ColourRender::ApertureFlux(line, width, height, star->X, star->Y, radius);
        if (inReference > 0 && inLine > 0) {
            ratios.push_back(inLine / inReference);
        }
    }
    if (ratios.size() < RatioMinimum) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return NanOrder::UpperMedian(std::span<double>(ratios));
}

} // namespace NarrowbandStatistics
} // namespace halvorn
