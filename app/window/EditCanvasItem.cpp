#include "window/EditCanvasItem.h"

#include <QCursor>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QWheelEvent>

namespace halvorn::app {

namespace {

constexpr double WheelNotch = 120.0;

// The image node of one bitmap, made or replaced when the bitmap changed; none without a bitmap.
QSGImageNode* Placed(QQuickWindow& window, QSGNode& root, QSGImageNode* node, const QImage& image, bool& dirty,
                     int& uploads) {
    if (image.isNull()) {
        if (node != nullptr) {
            root.removeChildNode(node);
            delete node;
        }
        dirty = false;
        return nullptr;
    }
    if (node == nullptr) {
        // The renderer sees a node as soon as it joins the tree, so it joins with its texture in place.
        node = window.createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(window.createTextureFromImage(image));
        ++uploads;
        dirty = false;
        root.appendChildNode(node);
    }
    if (dirty) {
        node->setTexture(window.createTextureFromImage(image));
        dirty = false;
        ++uploads;
    }
    return node;
}

// The root keeps its two image nodes by role, so each is found again whatever was made or dropped.
class CanvasNode : public QSGNode {
public:
    QSGImageNode* Picture = nullptr;
    QSGImageNode* Detail = nullptr;
};

} // namespace

EditCanvasItem::EditCanvasItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    setClip(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::MiddleButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::OpenHandCursor);
}

void EditCanvasItem::setPreview(const QImage& preview) {
    if (preview.cacheKey() == m_preview.cacheKey()) {
        return;
    }
    m_preview = preview;
    m_previewDirty = true;
    update();
    emit previewChanged();
}

void EditCanvasItem::setCrop(const QImage& crop) {
    if (crop.cacheKey() == m_crop.cacheKey()) {
        return;
    }
    m_crop = crop;
    m_cropDirty = true;
    update();
    emit cropChanged();
}

void EditCanvasItem::setCropRect(const QRectF& rect) {
    if (rect == m_cropRect) {
        return;
    }
    m_cropRect = rect;
    update();
    emit cropRectChanged();
}

void EditCanvasItem::setImageWidth(int width) {
    SetImageSize(width, m_view.ImageHeight());
}

void EditCanvasItem::setImageHeight(int height) {
    SetImageSize(m_view.ImageWidth(), height);
}

void EditCanvasItem::SetImageSize(int width, int height) {
    if (width == m_view.ImageWidth() && height == m_view.ImageHeight()) {
        return;
    }
    m_view.SetImageSize(width, height);
    emit imageSizeChanged();
    ViewMoved();
}

void EditCanvasItem::setFitMode(bool fit) {
    if (fit == m_view.FitMode()) {
        return;
    }
    m_view.SetFitMode(fit);
    emit viewChanged();
}

void EditCanvasItem::applyFit() {
    m_view.ApplyFit();
    ViewMoved();
}

void EditCanvasItem::zoomActual(double zoom) {
    m_view.ZoomActual(zoom, RenderScale());
    ViewMoved();
}

double EditCanvasItem::RenderScale() const {
    return window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
}

void EditCanvasItem::ViewMoved() {
    update();
    emit viewChanged();
}

void EditCanvasItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_view.SetControlSize(newGeometry.size());
        ViewMoved();
    }
}

QSGNode* EditCanvasItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<CanvasNode*>(old);
    if (root == nullptr) {
        root = new CanvasNode;
        m_previewDirty = true;
        m_cropDirty = true;
    }
    const bool drawn = m_view.ImageWidth() >= 1;
    root->Picture = Placed(*window(), *root, root->Picture, drawn ? m_preview : QImage(), m_previewDirty, m_uploads);
    const bool detail = drawn && m_cropRect.width() > 0;
    root->Detail = Placed(*window(), *root, root->Detail, detail ? m_crop : QImage(), m_cropDirty, m_uploads);
    const bool zoomedOut = m_view.Zoom() < 1;
    if (root->Picture != nullptr) {
        root->Picture->setFiltering(QSGTexture::Linear);
        root->Picture->setMipmapFiltering(zoomedOut ? QSGTexture::Linear : QSGTexture::None);
        root->Picture->setRect(m_view.PictureRect());
    }
    if (root->Detail != nullptr) {
        const bool nearest = m_view.Zoom() >= CanvasGeometry::NearestFromZoom;
        root->Detail->setFiltering(nearest ? QSGTexture::Nearest : QSGTexture::Linear);
        root->Detail->setRect(QRectF(m_view.ToControl(m_cropRect.topLeft()), m_cropRect.size() * m_view.Zoom()));
    }
    return root;
}

void EditCanvasItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_view.ImageWidth() < 1) {
        event->ignore();
        return;
    }
    m_panning = true;
    m_panStart = event->position();
    m_panStartOffset = m_view.Offset();
    setCursor(Qt::SizeAllCursor);
    event->accept();
}

void EditCanvasItem::mouseMoveEvent(QMouseEvent* event) {
    ReportPointer(event->position());
    if (!m_panning) {
        return;
    }
    m_view.PanTo(m_panStartOffset + (event->position() - m_panStart));
    ViewMoved();
}

void EditCanvasItem::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_panning) {
        return;
    }
    m_panning = false;
    setCursor(Qt::OpenHandCursor);
    if (!CanvasGeometry::IsClick(m_panStart, event->position())) {
        return;
    }
    if (const auto point = m_view.ImageAt(event->position())) {
        emit imageClicked(*point);
    }
}

void EditCanvasItem::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_view.ImageWidth() < 1) {
        event->ignore();
        return;
    }
    m_view.ToggleZoom(event->position(), RenderScale());
    ViewMoved();
    event->accept();
}

void EditCanvasItem::hoverMoveEvent(QHoverEvent* event) {
    ReportPointer(event->position());
}

void EditCanvasItem::hoverLeaveEvent(QHoverEvent*) {
    emit pointerOverImage(QVariant());
}

void EditCanvasItem::ReportPointer(QPointF point) {
    const auto image = m_view.ImageAt(point);
    emit pointerOverImage(image ? QVariant(*image) : QVariant());
}

void EditCanvasItem::wheelEvent(QWheelEvent* event) {
    if (!m_view.Wheel(event->angleDelta().y() / WheelNotch, event->position())) {
        event->ignore();
        return;
    }
    ViewMoved();
    event->accept();
}

} // namespace halvorn::app
