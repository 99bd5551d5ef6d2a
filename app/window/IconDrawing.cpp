/*
 * Turns path text into an outline once, when the text changes, and paints that outline on each
 * repaint in the current colour, either filled or stroked. Every setter ignores an unchanged
 * value; otherwise it schedules a repaint and signals its own property.
 */
#include "window/IconDrawing.h"

#include "window/IconPath.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace halvorn::app {

IconDrawing::IconDrawing(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
}

void IconDrawing::SetPath(const QString& path) {
    if (m_path == path) {
        return;
    }
    m_path = path;
    // Data it cannot read draws nothing, as an empty path does.
    m_outline = IconPath::Parse(path).value_or(QPainterPath());
    update();
    emit PathChanged();
}

void IconDrawing::SetColour(const QColor& colour) {
    if (m_colour != colour) {
        m_colour = colour;
        update();
        emit ColourChanged();
    }
}

void IconDrawing::SetStrokeWidth(qreal width) {
    if (m_strokeWidth != width) {
        m_strokeWidth = width;
        update();
        emit StrokeWidthChanged();
    }
}

void IconDrawing::SetFilled(bool filled) {
    if (m_filled != filled) {
        m_filled = filled;
        update();
        emit FilledChanged();
    }
}

void IconDrawing::paint(QPainter* painter) {
    if (m_outline.isEmpty() || !m_colour.isValid() || m_colour.alpha() == 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    // The shorter side decides, so the drawing keeps its proportions. The painter is scaled, not
    // the outline, so the stroke width counts in grid units too: 2.1 in a 48-pixel item comes out
    // 4.2 pixels wide.
    const qreal scale = std::min(width(), height()) / GridSide;
    painter->scale(scale, scale);
    if (m_filled) {
        painter->fillPath(m_outline, m_colour);
        return;
    }
    if (m_strokeWidth > 0) {
        painter->strokePath(m_outline, QPen(m_colour, m_strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

} // namespace halvorn::app
