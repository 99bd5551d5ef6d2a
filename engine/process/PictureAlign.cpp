/*
 * Finds stars by reducing the picture to one plane, taking its peak and tile background, and
 * passing these to the detector. Three planes go through a luminance plane first; a single plane
 * is searched as it is.
 */
#include "process/PictureAlign.h"

#include "measure/DetectionOptions.h"
#include "measure/StarDetector.h"
#include "pictures/FitsImage.h"
#include "process/PlaneLuminance.h"

#include <algorithm>
#include <cmath>

namespace halvorn::PictureAlign {

std::vector<Star> FindStars(std::span<const std::span<const float>> planes, int width, int height) {
    if (planes.size() == 3) {
        const std::vector<float> luminance = PlaneLuminance(planes, width, height);
        return FindStarsOnPlane(luminance, width, height);
    }
    // Reached for a count other than three, so planes must hold at least one entry.
    return FindStarsOnPlane(planes[0], width, height);
}

std::vector<Star> FindStarsOnPlane(std::span<const float> plane, int width, int height) {
    // Starting from 0 keeps the peak at 0 for an empty plane or one with only negative values.
    double peak = 0;
    for (const float value : plane) {
        if (!std::isnan(value)) {
            peak = std::max(peak, static_cast<double>(value));
        }
    }
    // A picture of its own with an empty header: the saturation level comes from the largest value alone.
    const FitsImage headerless;
    const DetectionOptions options{.SaturationLevel = StarDetector::SaturationLevel(headerless, peak)};
    const TileBackground background =
        StarDetector::ComputeTileBackground(plane, width, height, StarDetector::DefaultTileSize);
    return StarDetector::Detect(plane, width, height, background, options);
}

} // namespace halvorn::PictureAlign
