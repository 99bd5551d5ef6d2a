/*
 * Runs the same Draw against two targets. RenderOverlay draws once onto a bitmap through a scaled
 * painter, while Apply draws at full size into a reused band of 8-bit pixels and lets ComposeRow
 * merge each band with the 16-bit picture. Both take their sizes from LayoutOf for the unscaled
 * picture, so the proportions match. Within a band, drawing comes first on one thread and must be
 * finished before the rows are composed in parallel.
 */
#include "decorations/PictureFrame.h"

#include "decorations/SoftShadow.h"
#include "edit/EditPipeline.h"

#include <QPainter>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halvorn::app {
namespace {

// QImage reports a failed allocation as a null image, which is turned into an exception here so
// that callers needn't check. The resolution must be set before drawing because fonts are sized in
// points, and the fill is needed because a new QImage's pixels are uninitialised.
QImage PictureImage(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    if (image.isNull()) {
        throw std::bad_alloc();
    }
    image.setDotsPerMeterX(SoftShadow::PictureDotsPerMeter);
    image.setDotsPerMeterY(SoftShadow::PictureDotsPerMeter);
    image.fill(Qt::transparent);
    return image;
}

// One band row composed into the output: frame pixels as they are, the picture through what the frame leaves clear.
void ComposeRow(const std::uint8_t* band, std::uint16_t* out, const StretchedImage& picture, int row, int left,
                int top, int framedWidth) {
    // The row within the picture; negative in the top margin and at least the picture's height in
    // the bottom one.
    const int y = row - top;
    const bool pictureRow = y >= 0 && y < picture.Height;
    const int channels = picture.Channels;
    for (int x = 0; x < framedWidth; ++x) {
        const std::uint8_t* c = band + static_cast<std::ptrdiff_t>(x) * 4;
        std::uint16_t* o = out + static_cast<std::ptrdiff_t>(x) * 3;
        const int a = c[3];
        const int px = x - left;
        // In the margins the colour is copied and alpha ignored, so anything left transparent
        // there comes out black. Multiplying by 257 maps 0..255 exactly onto 0..65535.
        if (!pictureRow || px < 0 || px >= picture.Width || a == 255) {
            o[0] = static_cast<std::uint16_t>(c[0] * 257);
            o[1] = static_cast<std::uint16_t>(c[1] * 257);
            o[2] = static_cast<std::uint16_t>(c[2] * 257);
            continue;
        }
        const std::uint16_t* s = picture.Pixels.data() +
                                 (static_cast<std::ptrdiff_t>(y) * picture.Width + px) * channels;
        for (int k = 0; k < 3; ++k) {
            // A one-channel picture gives its single value to red, green and blue.
            const std::uint32_t source = s[channels == 3 ? k : 0];
            if (a == 0) {
                o[k] = static_cast<std::uint16_t>(source);
            } else {
                // The band's colours are already multiplied by alpha, so just the picture is
                // weighted. For source 40000, alpha 128 and colour 64: 40000 * 127 / 255 = 19921,
                // plus 16448, gives 36369. The product stays within 32 bits.
                const std::uint32_t blended = source * static_cast<std::uint32_t>(255 - a) / 255 + c[k] * 257u;
                o[k] = static_cast<std::uint16_t>(std::min<std::uint32_t>(65535, blended));
            }
        }
    }
}

} // namespace

PictureFrame::Overlay PictureFrame::RenderOverlay(const FrameLook& look, int width, int height, int maxSide) {
    const Layout layout = LayoutOf(look, width, height);
    const FrameMargins& m = layout.Margins;
    const double framedWidth = width + m.Left + m.Right;
    const double framedHeight = height + m.Top + m.Bottom;
    // Never enlarges. A framed size of 6400 x 4400 with maxSide 1600 gives 0.25 and a bitmap of
    // 1600 x 1100.
    const double k = std::min(1.0, maxSide / std::max(framedWidth, framedHeight));
    const int bitmapWidth = std::max(1, static_cast<int>(std::nearbyint(framedWidth * k)));
    const int bitmapHeight = std::max(1, static_cast<int>(std::nearbyint(framedHeight * k)));
    QImage pixels = PictureImage(bitmapWidth, bitmapHeight, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&pixels);
        if (bitmapWidth != framedWidth || bitmapHeight != framedHeight) {
            // Scaled by the rounded bitmap size rather than by k, so the decoration reaches the
            // bitmap's edges exactly; the two factors may differ slightly.
            painter.scale(bitmapWidth / framedWidth, bitmapHeight / framedHeight);
        }
        Draw(painter, look, width, height, layout);
    }
    return {std::move(pixels), m};
}

StretchedImage PictureFrame::Apply(const StretchedImage& picture, const FrameLook& look,
                                   const ProgressReporter& progress, std::stop_token stop) {
    // ComposeRow indexes the pixels without further checks, so a buffer of the wrong size has to
    // be refused here.
    if (picture.Width <= 0 || picture.Height <= 0 || (picture.Channels != 1 && picture.Channels != 3) ||
        picture.Pixels.size() !=
            static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * picture.Channels) {
        throw std::invalid_argument("The picture to frame has no pixels of its size.");
    }
    const Layout layout = LayoutOf(look, picture.Width, picture.Height);
    const auto left = static_cast<int>(layout.Margins.Left);
    const auto top = static_cast<int>(layout.Margins.Top);
    const int framedWidth = left + picture.Width + static_cast<int>(layout.Margins.Right);
    const int framedHeight = top + picture.Height + static_cast<int>(layout.Margins.Bottom);
    StretchedImage framed;
    framed.Width = framedWidth;
    framed.Height = framedHeight;
    framed.Channels = 3;
    framed.Pixels.resize(static_cast<std::size_t>(framedWidth) * static_cast<std::size_t>(framedHeight) * 3);
    // This format keeps red, green, blue, alpha in memory order on every platform, which is the
    // order ComposeRow reads.
    QImage band = PictureImage(framedWidth, BandRows, QImage::Format_RGBA8888_Premultiplied);
    for (int y0 = 0; y0 < framedHeight; y0 += BandRows) {
        if (stop.stop_requested()) {
            throw RenderCancelled();
        }
        const int rows = std::min(BandRows, framedHeight - y0);
        // The band still holds the previous rows, and drawing blends over what is there, so it
        // must be cleared each time.
        band.fill(Qt::transparent);
        {
            QPainter painter(&band);
            // Shifts the framed picture up so that row y0 lands on the band's first row. The whole
            // decoration is drawn for each band and the image's bounds cut off the rest. A height
            // of 1200 takes bands of 512, 512 and 176 rows.
            painter.translate(0, -y0);
            Draw(painter, look, picture.Width, picture.Height, layout);
        }
        // Read through a const reference, so the workers share the pixels without QImage
        // detaching. Each worker writes its own output row, which needs no lock.
        const QImage& drawn = band;
        tbb::parallel_for(0, rows, [&](int r) {
            const int row = y0 + r;
            ComposeRow(drawn.constScanLine(r),
                       framed.Pixels.data() + static_cast<std::ptrdiff_t>(row) * framedWidth * 3, picture, row, left,
                       top, framedWidth);
        });
        if (progress) {
            progress(std::min(1.0, static_cast<double>(y0 + rows) / framedHeight));
        }
    }
    return framed;
}

} // namespace halvorn::app
