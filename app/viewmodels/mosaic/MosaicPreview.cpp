/*
 * Renders stitched planes into a preview through an edit pipeline, and decides when a zoomed view
 * needs a sharper crop and which area it covers. Both render functions set the pipeline up alike,
 * so their previews follow the same rules; one drops the pipeline afterwards, the other returns it
 * for later crops. The trim snapshot has to be taken before a compose starts on a worker, since it
 * swaps the panel pointers that compose reads.
 */
#include "viewmodels/mosaic/MosaicPreview.h"

#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "edit/LayerLook.h"
#include "viewmodels/editor/DetailWindow.h"

#include <algorithm>

namespace halvorn::app::MosaicPreview {

namespace {

// Shown enlarged past this, the preview of a mosaic looks soft.
constexpr double SoftEnlargement = 1.2;
// A crop render composes every warped panel under it: it is held below the editor's detail render.
constexpr double LargestCropWindow = 4'000'000;

} // namespace

void TakeTrimSnapshot(std::span<const std::shared_ptr<WarpedPanel>> warped,
                      std::span<const std::shared_ptr<MosaicPanel>> live) {
    // Panels are paired by position, so both spans must be in the same order; warped panels past
    // the end of a shorter live list keep the panel they had.
    const std::size_t count = std::min(warped.size(), live.size());
    for (std::size_t i = 0; i < count; ++i) {
        warped[i]->Panel = std::make_shared<MosaicPanel>(*live[i]);
    }
}

PreviewImage Render(const std::vector<std::vector<float>>& planes, int width, int height, int previewSize,
                    const std::optional<Stretch::Curve>& curve) {
    auto layer = std::make_shared<EditLayer>(planes, width, height, previewSize, false);
    EditPipeline pipeline(layer);
    pipeline.SetLook(LayerLook::Default(LayerKind::Sky));
    pipeline.SetNeutralizeSky(false);
    // Exactly one source of the stretch is active: a given curve turns the fit off, no curve turns
    // it on and clears the fixed one.
    pipeline.SetFitFullResolution(!curve.has_value());
    pipeline.SetFixedSkyFit(curve);
    return pipeline.RenderPreview();
}

RenderedPicture RenderWithPipeline(const std::vector<std::vector<float>>& planes, int width, int height,
                                   int previewSize, const std::optional<Stretch::Curve>& curve) {
    auto layer = std::make_shared<EditLayer>(planes, width, height, previewSize, false);
    auto pipeline = std::make_shared<EditPipeline>(layer);
    pipeline->SetLook(LayerLook::Default(LayerKind::Sky));
    pipeline->SetNeutralizeSky(false);
    pipeline->SetFitFullResolution(!curve.has_value());
    pipeline->SetFixedSkyFit(curve);
    PreviewImage preview = pipeline->RenderPreview();
    return RenderedPicture{std::move(preview), std::move(pipeline)};
}

bool NeedsCrop(double zoom, int resultWidth, int previewWidth, double viewWidth) {
    // Written as a negated comparison so that a NaN view width is refused too; a zero preview
    // width would otherwise divide by zero.
    if (resultWidth <= 0 || previewWidth <= 0 || !(viewWidth > 0))
        return false;
    // For an 8000 px result with a 2000 px preview, zoom 0.25 gives 1.0 and no crop, zoom 0.5
    // gives 2.0 and a crop.
    return zoom * resultWidth / previewWidth > SoftEnlargement;
}

QRect CropWindow(const QRectF& view, int width, int height) {
    return DetailWindow::Of(view, width, height, LargestCropWindow);
}

} // namespace halvorn::app::MosaicPreview
