#include "viewmodels/mosaic/MosaicPreview.h"

#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "edit/LayerLook.h"

#include <algorithm>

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

} // namespace halvorn::app::MosaicPreview
