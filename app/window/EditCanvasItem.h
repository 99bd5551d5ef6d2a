#pragma once

#include "window/CanvasGeometry.h"
#include "window/CropDrag.h"

#include <QCursor>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace halvorn::app {

// The editor's canvas: the picture fitted, zoomed about the pointer by the wheel, panned by dragging, switched
// between whole and device pixels by a double-click, with the sharp render of the visible part laid over it. Each
// bitmap is uploaded to the graphics card once; zooming and panning only move the two rectangles. With the crop
// tool on, the box's handles resize, move and turn it (written back through cropSelection and cropRotation); with
// the stamp on, presses paint strokes. The crop box and the brush are drawn over the picture by a child item. The
// view's arithmetic is CanvasGeometry's, the crop box's CropDrag's.
class EditCanvasItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(EditCanvas)
    Q_PROPERTY(QImage preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(QImage crop READ crop WRITE setCrop NOTIFY cropChanged)
    Q_PROPERTY(QRectF cropRect READ cropRect WRITE setCropRect NOTIFY cropRectChanged)
    Q_PROPERTY(int imageWidth READ imageWidth WRITE setImageWidth NOTIFY imageSizeChanged)
    Q_PROPERTY(int imageHeight READ imageHeight WRITE setImageHeight NOTIFY imageSizeChanged)
    // The decoration frame, drawn over the picture and its margins (in picture pixels) while not cropping.
    Q_PROPERTY(QImage frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(QMarginsF frameMargin READ frameMargin WRITE setFrameMargin NOTIFY frameChanged)
    // An outline in picture pixels with a label at its centre (a mosaic panel's place).
    Q_PROPERTY(QVariantList highlightPolygon READ highlightPolygon WRITE setHighlightPolygon NOTIFY highlightChanged)
    Q_PROPERTY(QString highlightLabel READ highlightLabel WRITE setHighlightLabel NOTIFY highlightChanged)
    Q_PROPERTY(bool isCropping READ isCropping WRITE setCropping NOTIFY isCroppingChanged)
    Q_PROPERTY(QRectF cropSelection READ cropSelection WRITE setCropSelection NOTIFY cropSelectionChanged)
    Q_PROPERTY(double cropRotation READ cropRotation WRITE setCropRotation NOTIFY cropRotationChanged)
    Q_PROPERTY(double cropAspectRatio MEMBER m_cropAspectRatio NOTIFY cropOptionsChanged)
    Q_PROPERTY(bool cropCentred MEMBER m_cropCentred NOTIFY cropOptionsChanged)
    Q_PROPERTY(bool stampMode READ stampMode WRITE setStampMode NOTIFY stampChanged)
    Q_PROPERTY(double stampRadius READ stampRadius WRITE setStampRadius NOTIFY stampChanged)
    Q_PROPERTY(double stampHardness READ stampHardness WRITE setStampHardness NOTIFY stampChanged)
    // Picture points, or null: the anchored clone source, and the source's place relative to the pointer.
    Q_PROPERTY(QVariant stampSource READ stampSource WRITE setStampSource NOTIFY stampChanged)
    Q_PROPERTY(QVariant stampOffset READ stampOffset WRITE setStampOffset NOTIFY stampChanged)
    Q_PROPERTY(bool panHeld READ panHeld WRITE setPanHeld NOTIFY panHeldChanged)
    // The stamp on, as the probe reads it, and the cursor shown now (a Qt::CursorShape).
    Q_PROPERTY(bool stampActive READ stampMode NOTIFY stampChanged)
    Q_PROPERTY(int cursorShape READ cursorShape NOTIFY cursorShapeChanged)
    // A click names a background sample: the idle cursor is the cross, as with the stamp.
    Q_PROPERTY(bool pickingBackground READ pickingBackground WRITE setPickingBackground NOTIFY pickingBackgroundChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY viewChanged)
    Q_PROPERTY(bool fitMode READ fitMode WRITE setFitMode NOTIFY viewChanged)
    Q_PROPERTY(QRectF visibleRect READ visibleRect NOTIFY viewChanged)
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY viewChanged)
    // The turned crop box's corners (top left, top right, bottom right, bottom left) in item coordinates; empty
    // while not cropping or without a box.
    Q_PROPERTY(QVariantList cropCorners READ cropCorners NOTIFY cropCornersChanged)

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

    QImage frame() const { return m_frame; }
    void setFrame(const QImage& frame);
    QMarginsF frameMargin() const;
    void setFrameMargin(const QMarginsF& margin);
    QVariantList highlightPolygon() const { return m_highlightPolygon; }
    void setHighlightPolygon(const QVariantList& points);
    QString highlightLabel() const { return m_highlightLabel; }
    void setHighlightLabel(const QString& label);
    bool isCropping() const { return m_view.Cropping(); }
    void setCropping(bool cropping);
    QRectF cropSelection() const { return m_cropSelection; }
    void setCropSelection(const QRectF& selection);
    double cropRotation() const { return m_cropRotation; }
    void setCropRotation(double rotation);
    bool stampMode() const { return m_stampMode; }
    void setStampMode(bool on);
    double stampRadius() const { return m_stampRadius; }
    void setStampRadius(double radius);
    double stampHardness() const { return m_stampHardness; }
    void setStampHardness(double hardness);
    QVariant stampSource() const { return m_stampSource; }
    void setStampSource(const QVariant& source);
    QVariant stampOffset() const { return m_stampOffset; }
    void setStampOffset(const QVariant& offset);
    bool panHeld() const { return m_panHeld; }
    int cursorShape() const { return static_cast<int>(cursor().shape()); }
    void setPanHeld(bool held);
    bool pickingBackground() const { return m_pickingBackground; }
    void setPickingBackground(bool picking);
    QVariantList cropCorners() const;
    // The cursor shown while no drag is under way.
    CanvasCursor IdleCursor() const;
    // Where the brush cursor is drawn, in item coordinates; none off the canvas or without the stamp.
    std::optional<QPointF> StampCursor() const { return m_stampCursor; }
    // The crop handle being dragged, or none.
    CropHandle DraggedHandle() const { return m_cropDrag ? m_cropDrag->Handle() : CropHandle::None; }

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
    void frameChanged();
    void highlightChanged();
    void isCroppingChanged();
    void cropSelectionChanged();
    void cropRotationChanged();
    void cropOptionsChanged();
    // A drag of the box changed it: the host takes the new box or angle (its own writes are not reported here).
    void cropSelectionEdited(QRectF selection);
    void cropRotationEdited(double rotation);
    void stampChanged();
    void cursorShapeChanged();
    void panHeldChanged();
    void pickingBackgroundChanged();
    void cropCornersChanged();
    // A left press with the stamp on: Alt names the clone source and starts no stroke.
    void stampStarted(QPointF point, bool alt);
    void stampMoved(QPointF point);
    void stampEnded();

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
    void ShowCursor(CanvasCursor cursor);
    void SetCursorOf(CanvasCursor cursor);
    void ShowIdleCursor();
    void Repaint();

    CanvasGeometry m_view;
    QImage m_preview;
    QImage m_crop;
    QRectF m_cropRect;
    bool m_previewDirty = false;
    bool m_cropDirty = false;
    QImage m_frame;
    bool m_frameDirty = false;
    QVariantList m_highlightPolygon;
    QString m_highlightLabel;
    bool m_panning = false;
    QPointF m_panStart;
    QPointF m_panStartOffset;
    int m_uploads = 0;
    QRectF m_cropSelection;
    double m_cropRotation = 0;
    double m_cropAspectRatio = 0;
    bool m_cropCentred = false;
    bool m_stampMode = false;
    double m_stampRadius = 30;
    double m_stampHardness = 0.5;
    QVariant m_stampSource;
    QVariant m_stampOffset;
    bool m_panHeld = false;
    bool m_pickingBackground = false;
    bool m_stamping = false;
    std::optional<QPointF> m_stampCursor;
    std::optional<CropDrag> m_cropDrag;
    QQuickItem* m_overlay = nullptr;
};

} // namespace halvorn::app
