#pragma once

#include "pictures/PreviewImage.h"
#include "viewmodels/common/ViewModelServices.h"
#include "viewmodels/editor/PreviewBitmap.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace halvorn::app {

// What the canvas shows: the preview and the detail render over it, with the opening picture in their place while
// comparing, the histogram of the chosen channel, the pixel readout and presenting. The editor's render pass hands
// its bitmaps here; the canvas binds them. A bitmap replaced is let go on the pool once the canvas has taken the new
// one: unmapping a large bitmap's pages takes tens of milliseconds on a loaded machine. UI thread only.
class EditorView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QImage Preview READ Preview NOTIFY PreviewChanged)
    Q_PROPERTY(QImage ShownPreview READ ShownPreview NOTIFY ShownPreviewChanged)
    Q_PROPERTY(QImage Crop READ Crop NOTIFY CropChanged)
    Q_PROPERTY(QRectF CropRect READ CropRect NOTIFY CropRectChanged)
    Q_PROPERTY(QImage ShownCrop READ ShownCrop NOTIFY ShownCropChanged)
    Q_PROPERTY(QList<int> Histogram READ Histogram NOTIFY HistogramChanged)
    Q_PROPERTY(bool ComparingOriginal READ ComparingOriginal WRITE SetComparingOriginal NOTIFY ComparingOriginalChanged)
    Q_PROPERTY(bool CanCompare READ CanCompare NOTIFY CanCompareChanged)
    Q_PROPERTY(QString BeforeTip READ BeforeTip NOTIFY CanCompareChanged)
    Q_PROPERTY(QString PixelInfo READ PixelInfo NOTIFY PixelInfoChanged)
    Q_PROPERTY(bool ShowPixelInfo READ ShowPixelInfo NOTIFY ShowPixelInfoChanged)
    Q_PROPERTY(bool Presenting READ Presenting WRITE SetPresenting NOTIFY PresentingChanged)

public:
    // Made by the editor, its parent; the renders it replaces are freed on the pool.
    EditorView(QObject* parent, BackgroundPool& pool);

    const QImage& Preview() const { return m_preview; }
    const QImage& ShownPreview() const;
    const QImage& Crop() const { return m_crop; }
    QRectF CropRect() const { return m_cropRect; }
    QImage ShownCrop() const;
    const QList<int>& Histogram() const { return m_histogram; }

    // The comparison with the opening picture; turned on while it cannot be, it turns itself off again.
    bool ComparingOriginal() const { return m_comparingOriginal; }
    void SetComparingOriginal(bool comparing);
    bool CanCompare() const { return m_canCompare; }
    // What "Before" shows, or why it is off.
    QString BeforeTip() const;
    // The opening picture still has this picture's size; false ends a comparison.
    void SetCanCompare(bool can);
    // The before-picture rendered, with or without its stars.
    void ShowBefore(QImage bitmap, bool starsHidden);
    bool HasBefore() const { return !m_beforePreview.isNull(); }
    bool BeforeStarsHidden() const { return m_beforeStarsHidden; }

    // A whole-picture render: its bitmap, the rendered pixels the readout reads and its histograms, the channel's
    // shown (0 luminance, 1-3 red, green, blue; held to that range).
    void ShowPreview(QImage bitmap, std::shared_ptr<const PreviewImage> rendered,
                     const PreviewBitmap::Histograms& histograms, int channel);
    // A detail render placed over that part of the picture (picture pixels).
    void ShowCrop(QImage bitmap, std::shared_ptr<const PreviewImage> rendered, const QRectF& placed);
    // The detail render no longer fits what is shown: a zoom-out or a picture of another size.
    void DropCrop();
    // The histogram of another channel of the last render; none outside 0-3 or before one.
    void ShowChannel(int channel);

    QString PixelInfo() const { return m_pixelInfo; }
    bool ShowPixelInfo() const { return !m_pixelInfo.isEmpty() && !m_presenting; }
    void SetPixelInfo(const QString& text);
    struct ShownColour {
        bool Found = false;
        std::uint8_t Red = 0;
        std::uint8_t Green = 0;
        std::uint8_t Blue = 0;
    };
    // The colour drawn under the point of a picture of that size, from the detail render where it covers the
    // point, else the preview; as rendered, before night vision.
    ShownColour ShownAt(QPointF point, QSize picture) const;

    // The picture alone on the screen.
    bool Presenting() const { return m_presenting; }
    void SetPresenting(bool presenting);

signals:
    void PreviewChanged();
    void ShownPreviewChanged();
    void CropChanged();
    void CropRectChanged();
    void ShownCropChanged();
    void HistogramChanged();
    void ComparingOriginalChanged();
    void CanCompareChanged();
    void PixelInfoChanged();
    void ShowPixelInfoChanged();
    void PresentingChanged();

private:
    void SetHistogram(QList<int> histogram);
    void SetCrop(QImage crop);
    void SetCropRect(const QRectF& rect);
    void LetGo(QImage bitmap, std::shared_ptr<const PreviewImage> rendered = nullptr);

    BackgroundPool& m_pool;
    QImage m_preview;
    QImage m_crop;
    QRectF m_cropRect;
    // The rendered pixels the readout reads; without night vision the bitmaps above are drawn from the same bytes.
    std::shared_ptr<const PreviewImage> m_lastPreview;
    std::shared_ptr<const PreviewImage> m_lastCrop;
    std::optional<PreviewBitmap::Histograms> m_histograms;
    QList<int> m_histogram;
    bool m_comparingOriginal = false;
    bool m_canCompare = true;
    QImage m_beforePreview;
    bool m_beforeStarsHidden = false;
    QString m_pixelInfo;
    bool m_presenting = false;
};

} // namespace halvorn::app
