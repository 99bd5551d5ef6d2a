/*
 * Resamples a coarse grid of sky values through a frame's transform, one bilinear lookup for each
 * tile. The result starts as NaN throughout, so a tile skipped in the loop stays marked as having
 * no value.
 */
#include "registration/ReferenceSkyTilesOnFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorn {

std::vector<float> ReferenceSkyTilesOnFrame(std::span<const float> medians, int rows, int cols, int tileSize, int width,
                                            int height, const SimilarityTransform& transform) {
    std::vector<float> mapped(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols),
                              std::numeric_limits<float>::quiet_NaN());
    // Integer division, so an odd size rounds down: 65 gives 32.
    const double half = tileSize / 2;
    const auto at = [&](int r, int c) {
        return medians[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)];
    };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            // The last tile may be cut by the picture's edge: with tiles of 64 and a width of 200,
            // tile 3 has its centre at 224, held to 199.
            const double cx = std::min(j * tileSize + half, width - 1.0);
            const double cy = std::min(i * tileSize + half, height - 1.0);
            const PixelPoint uv = transform.Apply(cx, cy);
            // Written as a negated test so that a NaN coordinate is skipped too.
            if (!(uv.X >= 0 && uv.X < width && uv.Y >= 0 && uv.Y < height)) {
                continue;
            }
            // Position in tile units from the first centre: x = 100 with tiles of 64 gives 1.0625,
            // so columns 1 and 2 blend with weight 0.0625 on the latter.
            const double fx = (uv.X - half) / tileSize, fy = (uv.Y - half) / tileSize;
            const int c0 = std::clamp(static_cast<int>(std::floor(fx)), 0, cols - 1);
            const int r0 = std::clamp(static_cast<int>(std::floor(fy)), 0, rows - 1);
            const int c1 = std::min(c0 + 1, cols - 1), r1 = std::min(r0 + 1, rows - 1);
            const auto tx = static_cast<float>(std::clamp(fx - c0, 0.0, 1.0));
            const auto ty = static_cast<float>(std::clamp(fy - r0, 0.0, 1.0));
            const float top = at(r0, c0) + (at(r0, c1) - at(r0, c0)) * tx;
            const float bottom = at(r1, c0) + (at(r1, c1) - at(r1, c0)) * tx;
            mapped[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(j)] =
                top + (bottom - top) * ty;
        }
    }
    return mapped;
}

} // namespace halvorn
