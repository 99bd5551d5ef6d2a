#pragma once

#include "display/Stretch.h"
#include "mosaic/WarpedPanel.h"

#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace halvorn::MosaicStitcher {

// The binned copy of a stitched mosaic's warped panels that live trims compose previews from: one source pixel at
// the centre of each bin, so a preview touches 1 / Bin² of the pixels.
struct BinnedMosaicPreviewCache {
    std::vector<std::shared_ptr<WarpedPanel>> Panels; // binned copies sharing the full-size panels' MosaicPanel
    int Width = 0;                                    // the full canvas
    int Height = 0;
    int Bin = 1;
    int BinnedWidth = 0;
    int BinnedHeight = 0;
    int Channels = 0;
    // The sky stretch fitted to the full mosaic, which trimmed previews are drawn with so that the stretch does not
    // follow the trims; none when no mosaic planes were given.
    std::optional<Stretch::Curve> Fit;
};

// The mosaic composed again from warped panels, each with its panel's current trim applied; the given panels are
// never changed. With `flattened`, several panels and no trims, a final plane is taken out of the result.
std::vector<std::vector<float>> RecomposeFromWarped(std::span<const std::shared_ptr<WarpedPanel>> warped, int width,
                                                    int height, bool multiBand, bool flattened, std::stop_token stop);

// The same panel when it has no manual trim, else a new one with its trim applied: gain in half-stops, contrast as
// a power law about a knee near the sky noise, colour shifts as logarithmic channel gains, saturation about the
// luminance, and background and tilts in units of the sky spread.
std::shared_ptr<WarpedPanel> ApplyPanelTrimIfNeeded(const std::shared_ptr<WarpedPanel>& warped);

// The binned copy for previews at most `maxWidth` wide (the mosaic window passes 1800), with the stretch fit of the
// stitched planes (width x height each). Without planes there is no fit and the panels give the channel count.
BinnedMosaicPreviewCache BuildBinnedPreviewCache(std::span<const std::shared_ptr<WarpedPanel>> warped, int width,
                                                 int height, const std::vector<std::vector<float>>& planes,
                                                 int maxWidth);

// A preview of BinnedWidth x BinnedHeight with the panels' current trims; the cache is not changed.
std::vector<std::vector<float>> ComposeBinnedPreviewPlanes(const BinnedMosaicPreviewCache& cache, bool multiBand);

} // namespace halvorn::MosaicStitcher
