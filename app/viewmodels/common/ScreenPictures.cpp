/*
 * Draws a frame and turns the result into a Qt image. RenderFrameForScreen reads the file and
 * hands it with its stars to DrawFrame, then ScreenBitmap passes the drawn pixels through night
 * vision and copies them into the QImage. The preview must hold four bytes per pixel, its rows
 * packed without gaps.
 */
#include "viewmodels/common/ScreenPictures.h"

#include "decoders/PictureFiles.h"
#include "services/NightVision.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace halvorn::app {

QImage ScreenBitmap(const PreviewImage& preview, const NightVision& night) {
    auto pixels = night.MapBgra(std::make_shared<const std::vector<std::uint8_t>>(preview.Pixels));
    QImage image(preview.Width, preview.Height, QImage::Format_ARGB32);
    // Goes row by row because the image decides where its lines start. In the source, row 2 of a
    // preview 100 pixels wide begins at byte 2 * 100 * 4 = 800.
    for (int y = 0; y < preview.Height; ++y) {
        std::copy_n(pixels->data() + static_cast<std::size_t>(y) * preview.Width * 4,
                    static_cast<std::size_t>(preview.Width) * 4, image.scanLine(y));
    }
    image.setDotsPerMeterX(3780); // 96 dots per inch
    image.setDotsPerMeterY(3780);
    return image;
}

FramePreview::Drawn DrawFrame(const FitsImage& image, std::span<const Star> stars, const RenderOptions& options) {
    return FramePreview::Draw(image, stars,
                              {.Width = options.MaxWidth,
                               .Strength = options.Stretch.Strength,
                               .Black = options.Stretch.Black,
                               .White = options.Stretch.White,
                               .EllipLimit = options.Threshold,
                               .Marks = options.ProfileStars,
                               .Sticks = options.Whiskers});
}

QImage RenderFrameForScreen(const FrameResult& frame, const RenderOptions& options, const NightVision& night) {
    const FitsImage image = PictureFiles::Read(frame.Path);
    // The star list is copied only when one of the two kinds of marks is asked for.
    const std::vector<Star> stars = options.Whiskers || options.ProfileStars ? frame.Stars : std::vector<Star>{};
    return ScreenBitmap(DrawFrame(image, stars, options).Picture, night);
}

} // namespace halvorn::app
