#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// Shows one picture: fitted into the item (aspect kept, centred) or at its own size from the top left corner,
// sampled smoothly or by nearest pixel. A new picture is uploaded to the graphics card once; resizing the item
// only moves the rectangle it is drawn in.
class PictureItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool smooth READ smoothSampling WRITE setSmoothSampling NOTIFY smoothChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
    Q_PROPERTY(QRectF paintedRect READ paintedRect NOTIFY paintedRectChanged)
    // While fitted: the picture covers the item (its overflow left to the parent's clip) instead of fitting inside.
    Q_PROPERTY(bool fill READ fill WRITE setFill NOTIFY fitChanged)

public:
    explicit PictureItem(QQuickItem* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    bool fit() const { return m_fit; }
    void setFit(bool fit);
    bool fill() const { return m_fill; }
    void setFill(bool fill);
    bool smoothSampling() const { return m_smooth; }
    void setSmoothSampling(bool smooth);
    bool hasImage() const { return !m_image.isNull(); }
    QSize imageSize() const { return m_image.size(); }
    // Where the picture is drawn, in item coordinates (empty without a picture).
    QRectF paintedRect() const;

    // How many textures were made from pictures so far.
    int Uploads() const { return m_uploads; }

signals:
    void imageChanged();
    void fitChanged();
    void smoothChanged();
    void paintedRectChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QImage m_image;
    bool m_fit = true;
    bool m_fill = false;
    bool m_smooth = true;
    bool m_imageDirty = false;
    int m_uploads = 0;
};

} // namespace halvorn::app
