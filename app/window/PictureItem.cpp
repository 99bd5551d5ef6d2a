/*
 * Draws a picture through one scene graph image node. Setters record the new state and call
 * update; updatePaintNode later brings the node into line, making a texture when the picture or
 * the node is new and otherwise just setting filter and rectangle. paintedRect serves both the
 * drawing and the QML property, so the two agree.
 */
#include "window/PictureItem.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

namespace halvorn::app {

PictureItem::PictureItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void PictureItem::setImage(const QImage& image) {
    // Copies of a QImage that share pixels have the same key, so setting the same picture again
    // costs no upload.
    if (image.cacheKey() == m_image.cacheKey()) {
        return;
    }
    m_image = image;
    m_imageDirty = true;
    update();
    emit imageChanged();
    emit paintedRectChanged();
}

void PictureItem::setFit(bool fit) {
    if (fit == m_fit) {
        return;
    }
    m_fit = fit;
    update();
    emit fitChanged();
    emit paintedRectChanged();
}

void PictureItem::setSmoothSampling(bool smooth) {
    if (smooth == m_smooth) {
        return;
    }
    m_smooth = smooth;
    update();
    emit smoothChanged();
}

void PictureItem::setFill(bool fill) {
    if (fill == m_fill) {
        return;
    }
    m_fill = fill;
    update();
    emit fitChanged();
    emit paintedRectChanged();
}

QRectF PictureItem::paintedRect() const {
    if (m_image.isNull()) {
        return {};
    }
    const QSizeF picture = m_image.size();
    if (!m_fit) {
        return QRectF(QPointF(0, 0), picture);
    }
    // A 400 by 200 picture in a 200 by 200 item gives 0.5 across and 1 down. Fitting takes 0.5 and
    // draws 200 by 100 at (0, 50); filling takes 1 and draws 400 by 200 at (-100, 0).
    const double across = width() / picture.width();
    const double down = height() / picture.height();
    const double scale = m_fill ? std::max(across, down) : std::min(across, down);
    const QSizeF shown = picture * std::max(0.0, scale);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void PictureItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        update();
        emit paintedRectChanged();
    }
}

QSGNode* PictureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        // Returning null does not free the old node, so it is deleted here, and its texture with
        // it.
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (node == nullptr) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        // A fresh node has no texture even if this picture was uploaded before, so the upload is
        // forced.
        m_imageDirty = true;
    }
    if (m_imageDirty) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageDirty = false;
        ++m_uploads;
    }
    node->setFiltering(m_smooth ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setRect(paintedRect());
    return node;
}

} // namespace halvorn::app
