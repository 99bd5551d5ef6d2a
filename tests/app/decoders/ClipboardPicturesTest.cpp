/*
 * Checks how ClipboardPictures turns a 16-bit picture into a QImage and puts it on the clipboard.
 * ToBitmap is called directly, while CopyAsync goes through Await, which keeps the event loop
 * turning. The tests need the program's application object, and the copy test replaces what the
 * clipboard holds.
 */
#include "decoders/ClipboardPictures.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace halvorn::app {
namespace {

StretchedImage Grey(int width, int height, std::uint16_t level) {
    return {StretchedImage::Samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), level), width,
            height, 1};
}

// Runs events while waiting, so that work posted to this thread can still finish the future.
// result() rethrows an exception the future holds, which the check for std::invalid_argument
// needs.
template <typename T> T Await(QFuture<T> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return future.result();
}

TEST(ClipboardPictures, LargePicturesShrinkToAtMost4096PixelsOnTheLongerSide) {
    struct Case {
        int Width;
        int Height;
        int CopiedWidth;
        int CopiedHeight;
    };
    // The shorter side is rounded down but stays at least 1: 4000 * 4096 / 6000 = 2730.67 gives
    // 2730, 3 * 4096 / 4097 gives 2, and 1 * 4096 / 10000 still gives 1.
    const Case cases[] = {
        {6000, 4000, 4096, 2730},
        {3000, 2000, 3000, 2000},
        {1, 10000, 1, 4096},
        {4097, 3, 4096, 2},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(::testing::Message() << given.Width << " x " << given.Height);
        const QImage bitmap = ClipboardPictures::ToBitmap(Grey(given.Width, given.Height, 0x8000));
        EXPECT_EQ(bitmap.width(), given.CopiedWidth);
        EXPECT_EQ(bitmap.height(), given.CopiedHeight);
        EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
        // 96 / 0.0254 = 3779.5 dots per metre, rounded up.
        EXPECT_EQ(bitmap.dotsPerMeterX(), 3780) << "96 dots per inch";
        // A flat picture stays flat through the resampling, and opaque.
        EXPECT_EQ(bitmap.pixel(given.CopiedWidth / 2, given.CopiedHeight / 2), qRgba(128, 128, 128, 255));
        EXPECT_EQ(bitmap.pixel(0, 0), qRgba(128, 128, 128, 255));
    }
}

TEST(ClipboardPictures, EachSampleGivesItsHighByteInBlueGreenRedOrder) {
    const StretchedImage colour{{65535, 255, 32767, 32768, 0, 1000}, 2, 1, 3};
    const QImage bitmap = ClipboardPictures::ToBitmap(colour);
    const std::uint8_t* bytes = bitmap.constScanLine(0);
    // Samples lie pixel by pixel as red, green, blue: 65535, 255, 32767 keep the high bytes 255,
    // 0, 127. Format_RGB32 puts blue first in memory on a little-endian machine, with 255 as the
    // fourth byte.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8),
              (std::vector<std::uint8_t>{127, 0, 255, 255, 3, 0, 128, 255}));

    const StretchedImage grey{{65535, 255, 32767, 32768}, 2, 2, 1};
    const QImage greyBitmap = ClipboardPictures::ToBitmap(grey);
    EXPECT_EQ(greyBitmap.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(greyBitmap.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(greyBitmap.pixel(0, 1), qRgb(127, 127, 127)) << "rows stay from the top";
    EXPECT_EQ(greyBitmap.pixel(1, 1), qRgb(128, 128, 128));
}

TEST(ClipboardPictures, CopyPutsTheBitmapOnTheClipboardOrGivesNoValueWithoutAWindow) {
    const StretchedImage picture{{65535, 0, 0, 0, 0, 65535}, 2, 1, 3};
    EXPECT_FALSE(Await(ClipboardPictures::CopyAsync(nullptr, picture)).has_value());

    QWindow window;
    const auto copied = Await(ClipboardPictures::CopyAsync(&window, picture));
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(*copied, QSize(2, 1));
    const QImage pasted = QGuiApplication::clipboard()->image();
    ASSERT_EQ(pasted.size(), QSize(2, 1));
    EXPECT_EQ(pasted.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(pasted.pixel(1, 0), qRgb(0, 0, 255));

    // Three samples where 2 x 2 x 1 needs four.
    const StretchedImage broken{{1, 2, 3}, 2, 2, 1};
    EXPECT_THROW(Await(ClipboardPictures::CopyAsync(&window, broken)), std::invalid_argument);
}

} // namespace
} // namespace halvorn::app
