/*
 * Holds the bitmaps the canvas draws and, beside them, the rendered pixels that colours are read
 * from. A new render is swapped in, announced, and only then is the old one passed to LetGo, which
 * frees it on the pool; the signal in between is what lets the canvas drop its own hold. Comparing
 * changes only which bitmap the Shown getters return, so ending it needs no new render.
 */
#include "viewmodels/editor/EditorView.h"

#include "viewmodels/common/PropertyRule.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvorn::app {

namespace {

QList<int> ListOf(const PreviewBitmap::Histogram& histogram) {
    return QList<int>(histogram.begin(), histogram.end());
}

} // namespace

EditorView::EditorView(QObject* parent, BackgroundPool& pool) : QObject(parent), m_pool(pool) {}

const QImage& EditorView::ShownPreview() const {
    // Until a before-picture has been rendered, comparing goes on showing the current preview;
    // ShowBefore then signals the switch.
    return m_comparingOriginal && !m_beforePreview.isNull() ? m_beforePreview : m_preview;
}

QImage EditorView::ShownCrop() const {
    // The detail render shows the current picture and would cover part of the before-picture, so
    // it is hidden while comparing but stays stored.
    return m_comparingOriginal ? QImage() : m_crop;
}

QString EditorView::BeforeTip() const {
    if (m_canCompare) {
        return QStringLiteral("The picture as it was when the editor opened, at the same zoom and place. Hold the "
                              "backslash key (\\) to peek");
    }
    return QStringLiteral("Off after a crop or a quarter turn: the picture as it was when the editor opened has "
                          "another size, so it cannot be laid over this one. Undo the crop to compare again");
}

void EditorView::SetComparingOriginal(bool comparing) {
    if (!Assign(m_comparingOriginal, comparing)) {
        return;
    }
    emit ComparingOriginalChanged();
    emit ShownPreviewChanged();
    emit ShownCropChanged();
    // The change to on has been announced by now, so switching off again sends a second round of
    // signals and a bound toggle springs back. The nested call passes false and goes no deeper.
    if (comparing && !m_canCompare) {
        SetComparingOriginal(false);
    }
}

void EditorView::SetCanCompare(bool can) {
    m_canCompare = can;
    // Also the signal for BeforeTip, whose text depends on the same flag.
    emit CanCompareChanged();
    if (!can) {
        SetComparingOriginal(false);
    }
}

void EditorView::ShowBefore(QImage bitmap, bool starsHidden) {
    QImage replaced = std::exchange(m_beforePreview, std::move(bitmap));
    m_beforeStarsHidden = starsHidden;
    emit ShownPreviewChanged();
    LetGo(std::move(replaced));
}

void EditorView::ShowPreview(QImage bitmap, std::shared_ptr<const PreviewImage> rendered,
                             const PreviewBitmap::Histograms& histograms, int channel) {
    m_histograms = histograms;
    // An out-of-range channel is clamped here, 7 to 3 and -1 to 0, whereas ShowChannel answers one
    // with an empty histogram.
    SetHistogram(ListOf((*m_histograms)[std::clamp(channel, 0, 3)]));
    QImage replaced = std::exchange(m_preview, std::move(bitmap));
    // Bitmap and pixels are both replaced before the first signal, so a slot that calls ShownAt
    // reads the render it was told about.
    std::shared_ptr<const PreviewImage> replacedPixels = std::exchange(m_lastPreview, std::move(rendered));
    emit PreviewChanged();
    emit ShownPreviewChanged();
    LetGo(std::move(replaced), std::move(replacedPixels));
}

void EditorView::ShowCrop(QImage bitmap, std::shared_ptr<const PreviewImage> rendered, const QRectF& placed) {
    // The pixels go in before SetCrop signals. SetCrop lets the old bitmap go itself, which leaves
    // only the old pixels to free below.
    std::shared_ptr<const PreviewImage> replacedPixels = std::exchange(m_lastCrop, std::move(rendered));
    SetCrop(std::move(bitmap));
    SetCropRect(placed);
    LetGo(QImage(), std::move(replacedPixels));
}

void EditorView::DropCrop() {
    SetCrop(QImage());
    SetCropRect(QRectF());
    LetGo(QImage(), std::exchange(m_lastCrop, nullptr));
}

void EditorView::ShowChannel(int channel) {
    if (m_histograms && channel >= 0 && channel <= 3) {
        SetHistogram(ListOf((*m_histograms)[channel]));
    } else {
        SetHistogram({});
    }
}

void EditorView::SetCrop(QImage crop) {
    // Dropping a crop that is not there raises no signals. Any other call signals without
    // comparing the images.
    if (crop.isNull() && m_crop.isNull()) {
        return;
    }
    QImage replaced = std::exchange(m_crop, std::move(crop));
    emit CropChanged();
    emit ShownCropChanged();
    LetGo(std::move(replaced));
}

void EditorView::LetGo(QImage bitmap, std::shared_ptr<const PreviewImage> rendered) {
    if (bitmap.isNull() && !rendered) {
        return;
    }
    // Called once the canvas holds the new bitmap: the job's is then most often the last hold of the old one.
    auto held = std::make_shared<std::pair<QImage, std::shared_ptr<const PreviewImage>>>(std::move(bitmap),
                                                                                         std::move(rendered));
    // The pair is emptied inside the job, so its holds are released on the pool's thread wherever
    // the last copy of the job is destroyed.
    m_pool.RunShort([held] { *held = {}; });
}

void EditorView::SetCropRect(const QRectF& rect) {
    if (Assign(m_cropRect, rect)) {
        emit CropRectChanged();
    }
}

void EditorView::SetHistogram(QList<int> histogram) {
    if (Assign(m_histogram, std::move(histogram))) {
        emit HistogramChanged();
    }
}

void EditorView::SetPixelInfo(const QString& text) {
    if (Assign(m_pixelInfo, text)) {
        emit PixelInfoChanged();
        // ShowPixelInfo depends on both the text and presenting, so both setters announce it.
        emit ShowPixelInfoChanged();
    }
}

EditorView::ShownColour EditorView::ShownAt(QPointF point, QSize picture) const {
    const PreviewImage* image = nullptr;
    double u = 0;
    double v = 0;
    // All four edges count as inside. A point on the right edge gives u equal to the image's
    // width, which the clamp below brings back to the last column.
    if (!m_crop.isNull() && m_lastCrop && m_cropRect.width() > 0 && point.x() >= m_cropRect.left() &&
        point.x() <= m_cropRect.right() && point.y() >= m_cropRect.top() && point.y() <= m_cropRect.bottom()) {
        image = &*m_lastCrop;
        // Scales from picture pixels to render pixels: with a crop at x 100, 200 wide and rendered
        // 400 wide, point 150 gives (150 - 100) * 400 / 200 = 100.
        u = (point.x() - m_cropRect.x()) * image->Width / m_cropRect.width();
        v = (point.y() - m_cropRect.y()) * image->Height / m_cropRect.height();
    } else if (m_lastPreview && picture.width() > 0 && picture.height() > 0) {
        image = &*m_lastPreview;
        u = point.x() * image->Width / picture.width();
        v = point.y() * image->Height / picture.height();
    } else {
        return {};
    }
    if (image->Width <= 0 || image->Height <= 0) {
        return {};
    }
    const int x = std::clamp(static_cast<int>(std::floor(u)), 0, image->Width - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v)), 0, image->Height - 1);
    // Four bytes a pixel, row by row: in an image 100 wide, x 3 and y 2 give (200 + 3) * 4 = 812.
    // The cast keeps the product from overflowing an int.
    const std::size_t i = (static_cast<std::size_t>(y) * image->Width + x) * 4;
    if (image->Pixels.size() < i + 3) {
        return {};
    }
    // The bytes lie blue, green, red, so they are read backwards; the fourth is not used.
    return {true, image->Pixels[i + 2], image->Pixels[i + 1], image->Pixels[i]};
}

void EditorView::SetPresenting(bool presenting) {
    if (Assign(m_presenting, presenting)) {
        emit PresentingChanged();
        emit ShowPixelInfoChanged();
    }
}

} // namespace halvorn::app
