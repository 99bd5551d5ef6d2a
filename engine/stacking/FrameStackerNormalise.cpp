/*
 * Shifts a frame's colour planes to a common sky level and scale, and estimates the sky in square
 * tiles. Samples are changed in place in the caller's buffers, first by offset and factor and then
 * by a sky polynomial where one is set. Tile medians are row-major grids in which NaN marks a tile
 * without a value; a grid measured on one picture can be carried through a similarity transform
 * onto another picture's tiles. Nothing is kept between calls, and parallel tasks write to
 * separate samples, tiles or rows.
 */
#include "stacking/FrameStacker.h"

#include "stacking/FrameStackerPrepared.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace halvorn {

namespace {

// A range of 4096 samples or fewer is not split further, which keeps task overhead small beside
// the arithmetic.
constexpr std::size_t NormaliseBlock = 4096;
constexpr int TileSamplesPerSide = 16;
// Half of the 16 x 16 grid taken from each tile.
constexpr std::size_t FewestTileSamples = 128;
// Keeps the limit above zero when the measured noise is 0: three sigmas of it make 0.003 counts.
constexpr double LeastUndershootNoise = 0.001; // counts
constexpr double UndershootSigmas = 3;
constexpr float NanF = std::numeric_limits<float>::quiet_NaN();

} // namespace

// With normalize set, a sample of 1100 over a plane sky of 1000 at scale 1.2 becomes 120. Without
// it the reference's sky is taken off and the scale stays 1, so referencePlaneSky needs an entry
// for each plane; that access is unchecked, while PlaneSky.at throws.
void FrameStacker::Normalise(std::vector<FloatBuffer>& planes, int width, int height, const Prepared& prepared,
                             std::span<const double> referencePlaneSky, bool normalize) {
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const auto sky = static_cast<float>(normalize ? prepared.PlaneSky.at(i) : referencePlaneSky[i]);
        const auto factor = static_cast<float>(normalize ? prepared.Scale : 1.0);
        FloatBuffer& plane = planes[i];
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, plane.size(), NormaliseBlock),
                          [&](const tbb::blocked_range<std::size_t>& block) {
                              for (std::size_t p = block.begin(); p != block.end(); ++p) {
                                  plane[p] = (plane[p] - sky) * factor;
                              }
                          });
        // The polynomial comes off after the scaling, so its values are in scaled units. The list
        // may be shorter than the planes; those beyond its end get no polynomial.
        if (normalize && prepared.SkyPolynomials && i < prepared.SkyPolynomials->size() &&
            (*prepared.SkyPolynomials)[i].IsNonZero()) {
            SubtractSkyPolyCpu(plane, width, height, (*prepared.SkyPolynomials)[i]);
        }
    }
}

std::vector<float> FrameStacker::ComputeTileMediansCpu(std::span<const float> plane, int width, int height,
                                                       int tileSize, int& tileRows, int& tileCols) {
    // Rounded up so that a partial tile at the edge counts: width 1000 with tiles of 256 gives 4
    // columns, the last 232 pixels wide.
    tileCols = (width + tileSize - 1) / tileSize;
    tileRows = (height + tileSize - 1) / tileSize;
    const int cols = tileCols;
    std::vector<float> medians(static_cast<std::size_t>(tileRows) * static_cast<std::size_t>(tileCols));
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, medians.size()), [&](const tbb::blocked_range<std::size_t>& tiles) {
            std::vector<float> samples;
            samples.reserve(TileSamplesPerSide * TileSamplesPerSide);
            for (std::size_t t = tiles.begin(); t != tiles.end(); ++t) {
                const int a = static_cast<int>(t) / cols, b = static_cast<int>(t) % cols;
                const int x0 = b * tileSize, y0 = a * tileSize;
                const int tw = std::min(width - x0, tileSize), th = std::min(height - y0, tileSize);
                samples.clear();
                for (int i = 0; i < TileSamplesPerSide; ++i) {
                    // Spreads the 16 sample rows evenly from the tile's top: every 16th row of a
                    // 256-row tile. A tile under 16 rows repeats some, and they count more than
                    // once.
                    const int y = std::clamp(y0 + th * i / TileSamplesPerSide, 0, height - 1);
                    for (int j = 0; j < TileSamplesPerSide; ++j) {
                        const int x = std::clamp(x0 + tw * j / TileSamplesPerSide, 0, width - 1);
                        const float value = plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                  static_cast<std::size_t>(x)];
                        // NaN must not reach the sort below, whose ordering it would break.
                        if (std::isfinite(value)) {
                            samples.push_back(value);
                        }
                    }
                }
                if (samples.size() < FewestTileSamples) {
                    medians[t] = NanF;
                    continue;
                }
                std::sort(samples.begin(), samples.end());
                const std::size_t k = samples.size();
                // Averages the two middle samples of an even count (127 and 128 of 256); for an
                // odd count both indices are the same.
                medians[t] = (samples[(k - 1) / 2] + samples[k / 2]) * 0.5f;
            }
        });
    return medians;
}

// Takes each tile centre of the frame through the transform into the grid of medians and
// interpolates there between four tile centres. Both pictures are taken to share size and tile
// grid.
std::vector<float> FrameStacker::MapRefTileMediansToFrame(std::span<const float> medians, int rows, int cols,
                                                          int tileSize, int width, int height,
                                                          const SimilarityTransform& transform) {
    std::vector<float> mapped(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), NanF);
    const double half = tileSize / 2;
    const auto at = [&](int r, int c) {
        return medians[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)];
    };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            // A partial edge tile's nominal centre can lie outside the picture: at width 800 the
            // fourth tile's would be 896, so 799 is used.
            const double cx = std::min(j * tileSize + half, width - 1.0);
            const double cy = std::min(i * tileSize + half, height - 1.0);
            const PixelPoint uv = transform.Apply(cx, cy);
            // Written as a negated test so that NaN coordinates are skipped too; the tile then
            // keeps its NaN.
            if (!(uv.X >= 0 && uv.X < width && uv.Y >= 0 && uv.Y < height)) {
                continue;
            }
            // Counts in tiles from the first tile's centre: with tiles of 256, X = 256 gives 0.5,
            // midway between the first two. X = 50 gives about -0.3, which the clamps below turn
            // into the edge tile's own median, without extrapolation.
            const double fx = (uv.X - half) / tileSize, fy = (uv.Y - half) / tileSize;
            const int c0 = std::clamp(static_cast<int>(std::floor(fx)), 0, cols - 1);
            const int r0 = std::clamp(static_cast<int>(std::floor(fy)), 0, rows - 1);
            const int c1 = std::min(c0 + 1, cols - 1), r1 = std::min(r0 + 1, rows - 1);
            const auto tx = static_cast<float>(std::clamp(fx - c0, 0.0, 1.0));
            const auto ty = static_cast<float>(std::clamp(fy - r0, 0.0, 1.0));
            // A NaN in any of the four medians makes the result NaN, even at weight 0.
            const float top = at(r0, c0) + (at(r0, c1) - at(r0, c0)) * tx;
            const float bottom = at(r1, c0) + (at(r1, c1) - at(r1, c0)) * tx;
            mapped[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(j)] =
                top + (bottom - top) * ty;
        }
    }
    return mapped;
}

void FrameStacker::SubtractSkyPolyCpu(std::span<float> plane, int width, int height,
                                      const SkyPolynomial2D& polynomial) {
    // Spares a pass over the plane that would change nothing.
    if (!polynomial.IsNonZero()) {
        return;
    }
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int q = rows.begin(); q != rows.end(); ++q) {
            float* row = plane.data() + static_cast<std::size_t>(q) * static_cast<std::size_t>(width);
            for (int p = 0; p < width; ++p) {
                row[p] -= polynomial.At(p, q);
            }
        }
    });
}

// Three sigmas of the scaled noise: noise 10 at scale 1.5 gives 45 for a single plane, and 90,
// 63.6 and 90 for three. The middle limit is lower by the square root of 2, the ratio between the
// noise of one sample and that of a mean of two.
std::vector<float> FrameStacker::Undershoot(double noise, double scale, int planes, double dataUnit) {
    const double a = std::max(LeastUndershootNoise * dataUnit, noise * scale) * UndershootSigmas;
    if (planes == 3) {
        return {static_cast<float>(2 * a), static_cast<float>(std::numbers::sqrt2 * a), static_cast<float>(2 * a)};
    }
    return {static_cast<float>(a)};
}

} // namespace halvorn
