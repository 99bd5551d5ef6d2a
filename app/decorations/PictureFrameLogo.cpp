/*
 * Takes a logo from its path to pixels on a painter. DrawLogo gets the decoded picture from
 * LogoImage, has LogoBox place it in picture coordinates, resamples it through ScaledTo to the
 * device's pixels and draws the result. Decoded and resampled pictures sit in two maps keyed by
 * path, both behind one mutex. A changed write time makes LogoImage decode again, and the new
 * picture object in turn makes the resampled copy stale.
 */
#include "decorations/PictureFrame.h"

#include "decoders/MitchellResize.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// A logo larger than this is not read: its pixels would need more memory than any logo deserves.
constexpr int LogoAllocationMegabytes = 256;

struct CachedLogo {
    fs::file_time_type WriteTime{};
    std::shared_ptr<const QImage> Image; // none: the file is not a picture
};

// One logo resampled to the size it was last drawn at, so the bands of one saved picture resample it once.
struct ScaledLogo {
    // Compared by pointer, not by content. Holding a share keeps the old picture alive, so a newly
    // decoded one can't reuse its address and pass for it.
    std::shared_ptr<const QImage> Source;
    QSize Size;
    QImage Image;
};

// Guards both maps below. It is held for lookups and inserts only, so a slow decode or resample in
// one thread doesn't hold up the others.
std::mutex& LogoLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, CachedLogo>& Logos() {
    static std::map<std::string, CachedLogo> logos;
    return logos;
}

std::map<std::string, ScaledLogo>& ScaledLogos() {
    static std::map<std::string, ScaledLogo> scaled;
    return scaled;
}

std::shared_ptr<const QImage> Decode(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    reader.setAllocationLimit(LogoAllocationMegabytes);
    // Asked before the read, because the scaled size has to be set first to take effect. An 8192 x
    // 2048 logo is then read as 4096 x 1024. The limit is the same for both sides, so a quarter
    // turn from the orientation tag can't push the result past it.
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > PictureFrame::LogoLongestSide) {
        reader.setScaledSize(size.scaled(PictureFrame::LogoLongestSide, PictureFrame::LogoLongestSide,
                                         Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        return nullptr;
    }
    return std::make_shared<const QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// One size is kept per path, so drawing the same logo at another size replaces the entry. The lock
// is released while resampling: two threads that miss together both do the work, and the later
// one's result stays in the map.
QImage ScaledTo(const std::string& path, const std::shared_ptr<const QImage>& image, QSize size) {
    {
        const std::scoped_lock lock(LogoLock());
        const auto found = ScaledLogos().find(path);
        if (found != ScaledLogos().end() && found->second.Source == image && found->second.Size == size) {
            return found->second.Image;
        }
    }
    QImage scaled = MitchellResize::Resize(*image, size.width(), size.height());
    const std::scoped_lock lock(LogoLock());
    ScaledLogos()[path] = {image, size, scaled};
    return scaled;
}

} // namespace

std::shared_ptr<const QImage> PictureFrame::LogoImage(const std::string& path) {
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error)) {
        return nullptr;
    }
    // Read before decoding. If the file is rewritten meanwhile, the entry carries the older time
    // and the next call decodes again. The error code overloads turn a file that vanishes between
    // the two checks into "no logo" rather than an exception.
    const fs::file_time_type written = fs::last_write_time(path, error);
    if (error) {
        return nullptr;
    }
    {
        const std::scoped_lock lock(LogoLock());
        const auto found = Logos().find(path);
        if (found != Logos().end() && found->second.WriteTime == written) {
            return found->second.Image;
        }
    }
    std::shared_ptr<const QImage> image = Decode(path);
    const std::scoped_lock lock(LogoLock());
    Logos()[path] = {written, image};
    return image;
}

// The image must have a side above zero, since its longer side is a divisor; DrawLogo checks that
// first. With a unit of 40 and a logo size of 10, an 800 x 400 image gets s = 0.5 and a box of 400
// x 200.
QRectF PictureFrame::LogoBox(const FrameLogo& logo, QSize image, const Layout& layout, const QRectF& picture) {
    const double u = layout.Unit;
    const double s = std::clamp(logo.Size, 1.0, 50.0) * u / std::max(image.width(), image.height());
    double dw = image.width() * s;
    double dh = image.height() * s;
    const double p = 2.5 * u;
    const double b = layout.Margins.Bottom;
    LogoPlace place = logo.Place;
    if (place == LogoPlace::FrameBelowRight || place == LogoPlace::FrameBelowLeft) {
        if (p > b) {
            // No frame below the picture to hold it: the picture's own corner.
            place = place == LogoPlace::FrameBelowLeft ? LogoPlace::BottomLeft : LogoPlace::BottomRight;
        } else if (dh > 0.7 * b) {
            // Both sides shrink by the same factor to keep the proportions. With a bottom margin
            // of 300 and a logo 400 high, the factor is 210 / 400 = 0.525, and centring then
            // leaves 45 above and below.
            const double shrink = 0.7 * b / dh;
            dw *= shrink;
            dh *= shrink;
        }
    }
    // Starts from the bottom right corner, so each case replaces just the coordinates that differ.
    // QRectF's right and bottom are the true edges, so no pixel has to be added.
    double x = picture.right() - p - dw;
    double y = picture.bottom() - p - dh;
    switch (place) {
    case LogoPlace::BottomRight:
        break;
    case LogoPlace::BottomLeft:
        x = picture.left() + p;
        break;
    case LogoPlace::TopRight:
        y = picture.top() + p;
        break;
    case LogoPlace::TopLeft:
        x = picture.left() + p;
        y = picture.top() + p;
        break;
    case LogoPlace::FrameBelowRight:
        // Under the picture the logo lines up with the picture's edge, without the inset p that
        // the corner places use.
        x = picture.right() - dw;
        y = picture.bottom() + (b - dh) / 2;
        break;
    case LogoPlace::FrameBelowLeft:
        x = picture.left();
        y = picture.bottom() + (b - dh) / 2;
        break;
    }
    return {x, y, dw, dh};
}

void PictureFrame::DrawLogo(QPainter& painter, const FrameLogo& logo, const Layout& layout, const QRectF& picture) {
    const std::shared_ptr<const QImage> image = LogoImage(logo.Path);
    if (!image || image->width() == 0 || image->height() == 0) {
        return;
    }
    const QRectF box = LogoBox(logo, image->size(), layout, picture);
    const double dw = box.width();
    // The square root of the determinant is the mean scale of the painter's transform; a
    // translation leaves it at 1, so all bands of a saved picture ask for the same size. On a
    // painter scaled by 0.25, a 400 x 200 box needs 100 x 50 pixels. At least one pixel is kept
    // each way for tiny logos.
    const double dh = box.height();
    // Resampled once to the pixels it covers on the device, then placed without a second filter's blur.
    const double deviceScale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const QSize deviceSize(std::max(1, static_cast<int>(std::lround(dw * deviceScale))),
                           std::max(1, static_cast<int>(std::lround(dh * deviceScale))));
    const QImage scaled = ScaledTo(logo.Path, image, deviceSize);
    painter.save();
    // Opacity is rounded to a step of 1/255: 0.5 becomes 128/255.
    painter.setOpacity(std::nearbyint(std::clamp(logo.Opacity, 0.0, 1.0) * 255) / 255.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, scaled);
    painter.restore();
}

} // namespace halvorn::app
