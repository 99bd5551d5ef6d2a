#pragma once

#include "window/CanvasGeometry.h"

#include <QImage>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// The editor's canvas: the picture fitted, zoomed about the pointer by the wheel, panned by dragging, switched
// between whole and device pixels by a double-click, with the sharp render of the visible part laid over it. Each
// bitmap is uploaded to the graphics card once; zooming and panning only move the two rectangles. The view's
// arithmetic is CanvasGeometry's.
class EditCanvasItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(EditCanvas)
    Q_PROPERTY(QImage preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(QImage crop READ crop WRITE setCrop NOTIFY cropChanged)
    Q_PROPERTY(QRectF cropRect READ cropRect WRITE setCropRect NOTIFY cropRectChanged)
    Q_PROPERTY(int imageWidth READ imageWidth WRITE setImageWidth NOTIFY imageSizeChanged)
    Q_PROPERTY(int imageHeight READ imageHeight WRITE setImageHeight NOTIFY imageSizeChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY viewChanged)
    Q_PROPERTY(bool fitMode READ fitMode WRITE setFitMode NOTIFY viewChanged)
    Q_PROPERTY(QRectF visibleRect READ visibleRect NOTIFY viewChanged)
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY viewChanged)

public:
    explicit EditCanvasItem(QQuickItem* parent = nullptr);

    QImage preview() const { return m_preview; }
    void setPreview(const QImage& preview);
    QImage crop() const { return m_crop; }
    void setCrop(const QImage& crop);
    QRectF cropRect() const { return m_cropRect; }
    void setCropRect(const QRectF& rect);
    int imageWidth() const { return m_view.ImageWidth(); }
    void setImageWidth(int width);
    int imageHeight() const { return m_view.ImageHeight(); }
    void setImageHeight(int height);
    double zoom() const { return m_view.Zoom(); }
    bool fitMode() const { return m_view.FitMode(); }
    void setFitMode(bool fit);
    // The part of the picture in view, in picture pixels.
    QRectF visibleRect() const { return m_view.VisibleImageRect(); }
    // Where the picture is drawn, in item coordinates.
    QRectF pictureRect() const { return m_view.PictureRect(); }
    const CanvasGeometry& View() const { return m_view; }

    // The whole picture, fitted.
    Q_INVOKABLE void applyFit();
    // `zoom` picture pixels per device pixel (1: one to one on the screen), about the centre.
    Q_INVOKABLE void zoomActual(double zoom);

    // How many textures were made from bitmaps so far.
    int Uploads() const { return m_uploads; }

signals:
    void previewChanged();
    void cropChanged();
    void cropRectChanged();
    void imageSizeChanged();
    void viewChanged();
    // The picture point under the pointer (a point), or null when the pointer is off the picture.
    void pointerOverImage(const QVariant& point);
    void imageClicked(QPointF point);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double RenderScale() const;
    void ViewMoved();
    void ReportPointer(QPointF point);
    void SetImageSize(int width, int height);

    CanvasGeometry m_view;
    QImage m_preview;
    QImage m_crop;
    QRectF m_cropRect;
    bool m_previewDirty = false;
    bool m_cropDirty = false;
    bool m_panning = false;
    QPointF m_panStart;
    QPointF m_panStartOffset;
    int m_uploads = 0;
};

} // namespace halvorn::app
