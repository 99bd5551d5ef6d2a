/*
 * Gathers what QML sets into one view structure that both the painting and the hover search read.
 * Setters store into it and schedule a repaint, which hands the structure to SkyOverlayDrawing.
 * The annotations and the look are held by members, while the view has only raw pointers to them.
 * Hover texts are worked out when the pointer or the annotations change, not while painting.
 */
#include "window/SkyOverlay.h"

#include <QPainter>

namespace halvorn::app {

SkyOverlay::SkyOverlay(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setEnabled(false);
}

QVariant SkyOverlay::annotations() const {
    return m_annotations ? QVariant::fromValue(m_annotations) : QVariant();
}

void SkyOverlay::setAnnotations(const QVariant& annotations) {
    // A variant that can't be converted takes the current annotations away.
    SkyAnnotationsPointer next = annotations.canConvert<SkyAnnotationsPointer>()
                                     ? annotations.value<SkyAnnotationsPointer>()
                                     : SkyAnnotationsPointer();
    if (next == m_annotations) {
        return;
    }
    m_annotations = std::move(next);
    // The view's raw pointer has to be renewed together with the member it came from, or drawing
    // would go on using the previous annotations.
    m_view.Annotations = m_annotations.get();
    FindHover();
    emit overlayChanged();
    update();
}

QVariant SkyOverlay::look() const {
    return m_look ? QVariant::fromValue(m_look) : QVariant();
}

void SkyOverlay::setLook(const QVariant& look) {
    SkyLookPointer next = look.canConvert<SkyLookPointer>() ? look.value<SkyLookPointer>() : SkyLookPointer();
    if (next == m_look) {
        return;
    }
    m_look = std::move(next);
    m_view.Look = m_look.get();
    emit overlayChanged();
    update();
}

void SkyOverlay::setView(double zoom, double offsetX, double offsetY) {
    m_view.Zoom = zoom;
    m_view.OffsetX = offsetX;
    m_view.OffsetY = offsetY;
    emit viewChanged();
    // Without annotations a pan or zoom is stored and signalled but schedules no repaint.
    if (m_annotations) {
        update();
    }
}

void SkyOverlay::setBitmap(double width, double height) {
    if (width == m_view.BitmapWidth && height == m_view.BitmapHeight) {
        return;
    }
    m_view.BitmapWidth = width;
    m_view.BitmapHeight = height;
    emit viewChanged();
    update();
}

void SkyOverlay::setHover(double x, double y) {
    const QPointF point(x, y);
    if (m_view.Hover == point) {
        return;
    }
    m_view.Hover = point;
    FindHover();
    if (m_annotations) {
        update();
    }
}

void SkyOverlay::clearHover() {
    if (!m_view.Hover) {
        return;
    }
    m_view.Hover.reset();
    FindHover();
    if (m_annotations) {
        update();
    }
}

void SkyOverlay::FindHover() {
    // Starts empty, so a pointer that has left, or missing annotations, clears the texts.
    SkyOverlayDrawing::HoverFound found;
    if (m_view.Hover && m_annotations) {
        // A hover can come before the next paint, so the layer size is brought up to date here
        // too.
        m_view.Layer = size();
        found = SkyOverlayDrawing::FindHover(m_view, *m_view.Hover);
    }
    // A pointer that moves without changing either text signals nothing.
    if (found.Title != m_hover.Title || found.Strip != m_hover.Strip) {
        m_hover = found;
        emit hoverChanged();
    }
}

void SkyOverlay::paint(QPainter* painter) {
    m_view.Layer = size();
    const int placed = static_cast<int>(SkyOverlayDrawing::Paint(*painter, m_view).size());
    if (placed != m_labelsDrawn) {
        m_labelsDrawn = placed;
        emit drawn();
    }
}

} // namespace halvorn::app
