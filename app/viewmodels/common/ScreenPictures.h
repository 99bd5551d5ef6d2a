#pragma once

#include "measure/FrameResult.h"
#include "viewmodels/common/StretchSetting.h"
#include "workflow/FramePreview.h"

#include <QImage>

#include <span>

namespace halvorn::app {

class NightVision;

// A rendered picture as the screen shows it, through night vision (96 dots per inch).
QImage ScreenBitmap(const PreviewImage& preview, const NightVision& night);

// The frame drawn as the viewer draws it with these options, the stars given marked as the options ask.
FramePreview::Drawn DrawFrame(const FitsImage& image, std::span<const Star> stars, const RenderOptions& options);

// A measured frame read from its file and drawn as the viewer draws it with these options (its stars marked when
// the options ask for them), for pictures shown beside the selected frame: the reference and the playback.
QImage RenderFrameForScreen(const FrameResult& frame, const RenderOptions& options, const NightVision& night);

} // namespace halvorn::app
