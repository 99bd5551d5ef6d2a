#include "workflow/FramePreview.h"

#include "display/Preview.h"

#include <utility>

namespace halvorn {

FramePreview::Drawn FramePreview::Draw(const FitsImage& frame, std::span<const Star> stars, const Options& options) {
    Stretch::Curve curve = Preview::Curve(frame, options.Width, options.Strength, options.Black, options.White);
    // With a curve given the render fits none of its own, so its target and black point are the curve's.
    PreviewImage picture = Preview::Render(frame, stars, options.Width, options.EllipLimit, options.Strength,
                                           options.Black, options.Marks, options.Sticks, curve);
    return {.Picture = std::move(picture), .Curve = curve};
}

} // namespace halvorn
