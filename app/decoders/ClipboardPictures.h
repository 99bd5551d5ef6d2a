#pragma once

#include "display/StretchedImage.h"

#include <QFuture>
#include <QImage>
#include <QSize>

#include <optional>

class QWindow;

namespace halvorn::app {

// Puts a finished picture on the system clipboard as an opaque 8-bit bitmap at most 4096 pixels on its longer
// side, so that other programs can paste it. The clipboard holds its own copy of the bitmap and, on X11, serves it
// for as long as the program runs.
class ClipboardPictures {
public:
    ClipboardPictures() = delete;

    // Called on the GUI thread. The conversion runs on the thread pool, the clipboard is set back on the GUI
    // thread; the result is the copied bitmap's size, or no value without a window or a clipboard. A failed
    // conversion is the future's exception.
    static QFuture<std::optional<QSize>> CopyAsync(QWindow* window, StretchedImage image);

    // Called on the GUI thread with a bitmap ToBitmap made: puts it on the clipboard; its size, or no value without
    // a window or a clipboard.
    static std::optional<QSize> Put(QWindow* window, const QImage& bitmap);

    // The bitmap that is copied: blue, green, red and 255 bytes (QImage::Format_RGB32), each the high byte of its
    // 16-bit sample (a grey sample fills all three), 96 dots per inch, shrunk with the Mitchell-Netravali filter
    // when a side exceeds 4096 pixels. Any thread.
    static QImage ToBitmap(const StretchedImage& image);
};

} // namespace halvorn::app
