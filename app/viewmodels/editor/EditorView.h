#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

namespace halvorn::app {

class EditorViewModel;

// What the canvas shows as it binds it: the preview and the detail render over it, with the opening picture in
// their place while comparing, the histogram, the pixel readout and presenting. The editor renders them; this
// object gives them to the canvas and announces what the editor announced. UI thread only.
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
    // Made by the editor, its parent.
    explicit EditorView(EditorViewModel& editor);

    QImage Preview() const;
    QImage ShownPreview() const;
    QImage Crop() const;
    QRectF CropRect() const;
    QImage ShownCrop() const;
    QList<int> Histogram() const;
    bool ComparingOriginal() const;
    void SetComparingOriginal(bool value);
    bool CanCompare() const;
    QString BeforeTip() const;
    QString PixelInfo() const;
    bool ShowPixelInfo() const;
    bool Presenting() const;
    void SetPresenting(bool value);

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
    EditorViewModel& m_editor;
};

} // namespace halvorn::app
