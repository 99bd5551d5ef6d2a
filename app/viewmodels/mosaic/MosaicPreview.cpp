#include "viewmodels/mosaic/MosaicPreview.h"

#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "edit/LayerLook.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app::MosaicPreview {

void TakeTrimSnapshot(std::span<const std::shared_ptr<WarpedPanel>> warped,
                      std::span<const std::shared_ptr<MosaicPanel>> live) {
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
    if (resultWidth <= 0 || previewWidth <= 0 || !(viewWidth > 0))
        return false;
    return zoom * resultWidth / previewWidth > 1.2;
}

QRect CropWindow(const QRectF& view, int width, int height) {
    QRectF area(view.x() - 0.15 * view.width(), view.y() - 0.15 * view.height(), 1.3 * view.width(),
                1.3 * view.height());
    area = area.intersected(QRectF(0, 0, width, height));
    constexpr double Limit = 4'000'000;
    const double pixels = area.width() * area.height();
    if (pixels > Limit) {
        const double shrink = std::sqrt(Limit / pixels);
        const QPointF centre = area.center();
        const double w = area.width() * shrink;
        const double h = area.height() * shrink;
        area = QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
    }
    return QRect(static_cast<int>(std::floor(area.x())), static_cast<int>(std::floor(area.y())),
                 std::max(16, static_cast<int>(std::floor(area.width()))),
                 std::max(16, static_cast<int>(std::floor(area.height()))));
}

} // namespace halvorn::app::MosaicPreview
