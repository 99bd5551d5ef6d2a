#pragma once

#include "catalog/SkyAnnotations.h"
#include "decorations/InsetStyle.h"
#include "decorations/SkyNotes.h"
#include "display/StretchedImage.h"
#include "sky/PlateSolution.h"

#include <QImage>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace halvorn::app {

// A finished picture or stack made ready for annotating, and the annotated picture composed from it: the picture
// drawn with its sky notes and, beside it, the close-ups of chosen objects. Stateless: every member runs on any
// thread, so the annotate view's model does all of this off the UI thread.
class AnnotatedPicture {
public:
    AnnotatedPicture() = delete;

    // A picture as read: its bitmap (premultiplied 32-bit, opaque), the float planes a solve reads (rows bottom-up)
    // and the sky solution its header holds, if any.
    struct Read {
        std::shared_ptr<const QImage> Bitmap;
        std::vector<std::vector<float>> Planes;
        int Width = 0;
        int Height = 0;
        std::optional<PlateSolution> Solution;
    };
    // The close-ups to draw: their style, the chosen marks in panel order and the annotations they come from.
    struct Insets {
        InsetStyle Style;
        std::vector<DsoMark> Marks;
        SkyAnnotations Sky;
    };

    // An ordinary picture as it decodes, with its luminance for solving; any other file (FITS, XISF, TIFF, camera
    // RAW) with its unusable samples repaired, rendered at full size through the editor's default look, with the
    // WCS of its header. Throws the readers' errors; a stop asked for ends the render early.
    static Read ReadFile(const std::filesystem::path& path, std::stop_token stop = {});
    // Replaces every zero, negative or non-finite sample by the median of a sample of about 200,000 positive finite
    // ones; a plane with none is left as it is.
    static void RepairPlane(std::span<float> plane);
    // A stretched 16-bit picture as an opaque 8-bit bitmap, grey for one channel.
    static QImage ToBitmap(const StretchedImage& stretched);
    // The bitmap at most DisplaySide pixels on its longer side.
    static QImage Shrunk(const QImage& bitmap);
    static constexpr int DisplaySide = 2400;
    // The picture with its notes drawn over it and its close-ups beside it; the picture alone without either.
    static QImage Compose(const QImage& picture, const std::optional<SkyNotes>& notes,
                          const std::optional<Insets>& insets);
    // An opaque bitmap as a three-channel 16-bit picture, each byte times 257.
    static StretchedImage ToStretched(const QImage& bitmap);
};

} // namespace halvorn::app
