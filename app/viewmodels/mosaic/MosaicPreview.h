#pragma once

#include "display/Stretch.h"
#include "edit/EditPipeline.h"
#include "mosaic/MosaicPanel.h"
#include "mosaic/WarpedPanel.h"
#include "pictures/PreviewImage.h"

#include <QRect>
#include <QRectF>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace halvorn::app {

// The stitched mosaic as the window shows it, and the trims its renders read.
namespace MosaicPreview {

// Points every warped panel at a copy of its live panel taken now (on the UI thread), so a compose on a worker
// reads trims that no later slider move touches; the live panels stay the ones the sliders write.
void TakeTrimSnapshot(std::span<const std::shared_ptr<WarpedPanel>> warped,
                      std::span<const std::shared_ptr<MosaicPanel>> live);

// The auto-stretched picture of the planes (rows bottom-up) at about `previewSize` pixels across, stretched with
// `curve` when given (so trims show as changes, not evened out by a new stretch) and otherwise fitted on the
// full-size planes.
PreviewImage Render(const std::vector<std::vector<float>>& planes, int width, int height, int previewSize,
                    const std::optional<Stretch::Curve>& curve);

// The full-size picture's preview and the pipeline that renders its zoomed crops from the same stretch.
struct RenderedPicture {
    PreviewImage Preview;
    std::shared_ptr<EditPipeline> Pipeline;
};
RenderedPicture RenderWithPipeline(const std::vector<std::vector<float>>& planes, int width, int height,
                                   int previewSize, const std::optional<Stretch::Curve>& curve);

// Whether a sharper crop is worth rendering: the preview's pixels are shown enlarged more than 1.2 times (zoom in
// display units per full-size pixel).
bool NeedsCrop(double zoom, int resultWidth, int previewWidth, double viewWidth);
// The full-size area a crop renders for the view: grown by 15 % each way, kept inside the picture, shrunk about
// its centre to at most 4 megapixels, in whole pixels and at least 16 each way.
QRect CropWindow(const QRectF& view, int width, int height);

} // namespace MosaicPreview
} // namespace halvorn::app
