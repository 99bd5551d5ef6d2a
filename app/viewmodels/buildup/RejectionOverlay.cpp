/*
 * Picks out the rejections of a frame that stand out from scattered ones, and paints both kinds in
 * red over preview and detail pixels. Significant makes a thinned copy of the report; its maps
 * then go to the painting functions beside the full ones, and the same index means the same cell
 * in both. Where both maps mark a cell the strong tint wins, and unmarked pixels stay as they are.
 * The painting ends in Blend, which does the bounds check.
 */
#include "viewmodels/buildup/RejectionOverlay.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace halvorn::app {
namespace {

struct Tint {
    std::uint8_t Red;
    std::uint8_t Green;
    std::uint8_t Blue;
};

constexpr Tint Strong{255, 56, 48};
constexpr Tint Faint{190, 28, 36};

// Whether any of the up to eight neighbours of (x, y) inside the grid is set.
bool HasMarkedNeighbour(const std::vector<std::uint8_t>& cells, int width, int height, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < width && ny < height &&
                cells[static_cast<std::size_t>(ny) * static_cast<std::size_t>(width) + static_cast<std::size_t>(nx)] !=
                    0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

BuildUpRejection RejectionOverlay::Significant(const BuildUpRejection& rejection) {
    BuildUpRejection kept = rejection;
    const std::vector<int> noCounts;
    const std::vector<int>& counts = rejection.Map ? *rejection.Map : noCounts;
    std::int64_t sum = 0;
    for (const int count : counts) {
        sum += count;
    }
    const double mean = counts.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(counts.size());
    // The bar rises with the frame's general level: a mean of 4 asks for 4 + 8 + 2 = 14
    // rejections, while a mean near 0 still asks for more than 2, so a lone rejection in a quiet
    // frame is dropped.
    const double threshold = mean + 4 * std::sqrt(mean) + 2;
    std::vector<int> map(counts.size(), 0);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        map[i] = counts[i] >= threshold ? counts[i] : 0;
    }
    // The copy shares its maps with the report until here, so a new map is put in place and the
    // report's own stays unchanged.
    kept.Map = std::make_shared<const std::vector<int>>(std::move(map));

    const std::vector<std::uint8_t> noCells;
    const std::vector<std::uint8_t>& cells = rejection.CropMap ? *rejection.CropMap : noCells;
    // Marks go into a second array: clearing a lone pixel within cells would change what the
    // pixels after it see as neighbours.
    std::vector<std::uint8_t> marks(cells.size(), 0);
    const int width = rejection.CropWidth;
    const int height = rejection.CropHeight;
    // A map of another length than its rectangle keeps nothing rather than being read past its end.
    if (width > 0 && height > 0 && cells.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(x);
                marks[i] = cells[i] != 0 && HasMarkedNeighbour(cells, width, height, x, y) ? 1 : 0;
            }
        }
    }
    kept.CropMap = std::make_shared<const std::vector<std::uint8_t>>(std::move(marks));
    return kept;
}

void RejectionOverlay::Picture(std::span<std::uint8_t> pixels, std::span<const int> map,
                               std::span<const int> significant, int bin) {
    // The number of sensor pixels behind one preview pixel, 4 for a bin of 2. A bin of 0 or 1
    // counts as one pixel, which also keeps the divisions below from meeting 0.
    const double cell = bin * bin < 2 ? 1.0 : static_cast<double>(bin) * bin;
    for (std::size_t i = 0; i < map.size(); ++i) {
        const int strong = i < significant.size() ? significant[i] : 0;
        if (strong > 0) {
            // With a bin of 2, two rejections give 0.6 + 0.4 x 2 / 4 = 0.8, and four or more give
            // the full colour.
            Blend(pixels, i, Strong.Red, Strong.Green, Strong.Blue, std::min(1.0, 0.6 + 0.4 * strong / cell));
        } else if (map[i] > 0) {
            // One rejection in a bin of 2 gives 0.4 + 0.35 / 4, about 0.49. The cap at 0.75 lets
            // some of the picture show through.
            Blend(pixels, i, Faint.Red, Faint.Green, Faint.Blue, std::min(0.75, 0.4 + 0.35 * map[i] / cell));
        }
    }
}

void RejectionOverlay::Crop(std::span<std::uint8_t> pixels, std::span<const std::uint8_t> cells,
                            std::span<const std::uint8_t> significant) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i < significant.size() && significant[i] != 0) {
            Blend(pixels, i, Strong.Red, Strong.Green, Strong.Blue, 0.9);
        } else if (cells[i] != 0) {
            Blend(pixels, i, Faint.Red, Faint.Green, Faint.Blue, 0.6);
        }
    }
}

void RejectionOverlay::Blend(std::span<std::uint8_t> pixels, std::size_t index, std::uint8_t red,
                             std::uint8_t green, std::uint8_t blue, double factor) {
    const std::size_t o = 4 * index;
    // The red byte is the last one written, so testing it covers all three. A map longer than the
    // picture therefore paints nothing beyond its end.
    if (o + 2 >= pixels.size()) {
        return;
    }
    // The nudge keeps a product such as 255 x 0.6, a hair below 153 in binary, from being cut to 152.
    const auto towards = [factor](std::uint8_t old, std::uint8_t target) {
        return static_cast<std::uint8_t>(std::clamp(std::trunc(old + (target - old) * factor + 1e-9), 0.0, 255.0));
    };
    pixels[o] = towards(pixels[o], blue);
    pixels[o + 1] = towards(pixels[o + 1], green);
    pixels[o + 2] = towards(pixels[o + 2], red);
}

} // namespace halvorn::app
