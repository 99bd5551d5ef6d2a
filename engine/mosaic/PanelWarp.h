#pragma once

#include "mosaic/MosaicLayout.h"
#include "mosaic/WarpedPanel.h"

#include <memory>
#include <span>
#include <stop_token>

namespace halvorn::MosaicStitcher {

// A panel's source rectangle: inclusive panel pixels that may contribute to the mosaic.
struct SourceRect {
    double X0 = 0;
    double Y0 = 0;
    double X1 = 0;
    double Y1 = 0;
};

// Resamples a panel onto its canvas rectangle (BoundsX0..BoundsX1 x BoundsY0..BoundsY1) with Lanczos-3, each
// canvas pixel traced back through the refinement, the canvas projection and the panel's solution (on the nodes of a
// PanelSourceGrid, interpolated between them); a pixel traced to within the grid's tolerance of the source
// rectangle's edge lies on it and stays without data. The weight rises as a raised cosine from the source
// rectangle's edge over the feather length (a fraction of the rectangle's smaller side, at least 16 pixels), with a
// floor of 1e-4 so an edge pixel still counts where it is alone. Pixels whose sample window touches missing data stay
// without data. Rows run in parallel; a stop ends the warp with Cancelled.
WarpedPanel WarpPanelToCanvas(const std::shared_ptr<MosaicPanel>& panel, std::span<const std::span<const float>> planes,
                              const MosaicLayout& layout, double featherFraction, const SourceRect& rect,
                              std::stop_token stop);

// The plane at (x, y): Lanczos-3 inside (the stacker's weights, at 1/1024 of a pixel), held above 0.98 of its four
// nearest pixels' smallest so a star's ringing cannot dig a dark moat into the sky; bilinear within two pixels of the
// edge. NaN where the window holds no data.
float SampleLanczos3(std::span<const float> plane, int width, int height, double x, double y);

} // namespace halvorn::MosaicStitcher
