/*
 * Turns a stretched 16-bit picture into an 8-bit bitmap on a pool thread and hands it to the
 * clipboard on the GUI thread. CopyAsync starts the work and chains Put to it; ToBitmap checks the
 * samples, narrows them in parallel and shrinks an oversized result through MitchellResize. An
 * exception thrown by the conversion travels through the promise into the returned future, and Put
 * is then skipped.
 */
#include "decoders/ClipboardPictures.h"

#include "decoders/MitchellResize.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPromise>
#include <QThreadPool>
#include <QWindow>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

namespace halvorn::app {

namespace {

constexpr std::int64_t LongestSide = 4096;
// 96 dots per inch, in the dots per metre QImage keeps.
constexpr int DotsPerMetre = 3780;
constexpr int BgraBytes = 4;
constexpr int HighByteShift = 8;

// The row loops in ToBitmap index Pixels without bounds checks and rely on this test. Width and
// Height are tested first, so a negative one never reaches the unsigned product.
void CheckShape(const StretchedImage& image) {
    if ((image.Channels != 1 && image.Channels != 3) || image.Width < 1 || image.Height < 1 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) *
                                   static_cast<std::size_t>(image.Channels)) {
        throw std::invalid_argument("The picture to copy is empty or its samples do not match its size.");
    }
}

} // namespace

QFuture<std::optional<QSize>> ClipboardPictures::CopyAsync(QWindow* window, StretchedImage image) {
    if (window == nullptr || qGuiApp == nullptr || QGuiApplication::clipboard() == nullptr) {
        return QtFuture::makeReadyFuture(std::optional<QSize>());
    }
    // Shared, because a QPromise can only be moved, and the task must keep it alive until
    // finish().
    auto conversion = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> converted = conversion->future();
    conversion->start();
    QThreadPool::globalInstance()->start([conversion, image = std::move(image)] {
        try {
            conversion->addResult(ToBitmap(image));
        } catch (...) {
            conversion->setException(std::current_exception());
        }
        // Needed after a result and after an exception alike: the continuation below waits for it.
        conversion->finish();
    });
    // The application object lives on the GUI thread, where the clipboard must be set.
    return converted.then(qGuiApp, [window](const QImage& bitmap) { return Put(window, bitmap); });
}

std::optional<QSize> ClipboardPictures::Put(QWindow* window, const QImage& bitmap) {
    // Tested again because this runs later than the checks in CopyAsync. The window is only
    // compared with null, never dereferenced.
    if (window == nullptr || qGuiApp == nullptr || QGuiApplication::clipboard() == nullptr) {
        return std::nullopt;
    }
    QGuiApplication::clipboard()->setImage(bitmap);
    return bitmap.size();
}

QImage ClipboardPictures::ToBitmap(const StretchedImage& image) {
    CheckShape(image);
    QImage full(image.Width, image.Height, QImage::Format_RGB32);
    if (full.isNull()) {
        throw std::bad_alloc();
    }
    // Rows are reached through one pointer taken here: scanLine() on many threads would race inside QImage.
    std::uint8_t* const bits = full.bits();
    const auto stride = static_cast<std::size_t>(full.bytesPerLine());
    const auto channels = static_cast<std::size_t>(image.Channels);
    const auto width = static_cast<std::size_t>(image.Width);
    tbb::parallel_for(tbb::blocked_range<int>(0, image.Height), [&](const tbb::blocked_range<int>& rows) {
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const std::uint16_t* in = image.Pixels.data() + static_cast<std::size_t>(row) * width * channels;
            std::uint8_t* out = bits + static_cast<std::size_t>(row) * stride;
            for (std::size_t x = 0; x < width; ++x, in += channels, out += BgraBytes) {
                // The high byte, as the clipboard has always had it (the JPEG export rounds instead).
                const auto red = static_cast<std::uint8_t>(in[0] >> HighByteShift);
                // Format_RGB32 lies in memory as blue, green, red on a little-endian machine, so
                // the source order is reversed. A sample of 0x80FF gives 128.
                out[0] = channels == 3 ? static_cast<std::uint8_t>(in[2] >> HighByteShift) : red;
                out[1] = channels == 3 ? static_cast<std::uint8_t>(in[1] >> HighByteShift) : red;
                out[2] = red;
                out[3] = 255;
            }
        }
    });

    // Sizes in integers: a factor in floating point can land a hair below the whole number it stands for.
    const std::int64_t longest = std::max(image.Width, image.Height);
    QImage bitmap = full;
    if (longest > LongestSide) {
        // Multiplied before dividing, in 64 bits: 6000 x 4000 becomes 4096 x 2730. The lower bound
        // keeps a very thin picture, such as 10000 x 1, from losing its short side.
        const auto shrunkWidth = std::max<std::int64_t>(1, image.Width * LongestSide / longest);
        const auto shrunkHeight = std::max<std::int64_t>(1, image.Height * LongestSide / longest);
        bitmap = MitchellResize::Resize(full, static_cast<int>(shrunkWidth), static_cast<int>(shrunkHeight));
    }
    // Set last, because Resize returns a new image that takes only the format from its source.
    bitmap.setDotsPerMeterX(DotsPerMetre);
    bitmap.setDotsPerMeterY(DotsPerMetre);
    return bitmap;
}

} // namespace halvorn::app
