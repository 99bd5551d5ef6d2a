/*
 * Drawing and hit-testing both go to MosaicLayoutPainter with the same layout, size and selection,
 * so a click is judged by the geometry that paint uses. A click only emits panelClicked;
 * m_selected changes through setSelectedPanelIndex alone.
 */
#include "window/MosaicLayoutCanvas.h"

#include "viewmodels/mosaic/MosaicLayoutPainter.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace halvorn::app {

MosaicLayoutCanvas::MosaicLayoutCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    setCursor(Qt::PointingHandCursor);
}

// Unlike the selection, the list is not compared with the old one: an equal layout still notifies
// and repaints.
void MosaicLayoutCanvas::setLayout(const QVariantList& layout) {
    m_layout = layout;
    emit layoutChanged();
    update();
}

void MosaicLayoutCanvas::setSelectedPanelIndex(int index) {
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectedPanelIndexChanged();
    update();
}

void MosaicLayoutCanvas::paint(QPainter* painter) {
    MosaicLayoutPainter::Paint(*painter, size(), m_layout, m_selected);
}

int MosaicLayoutCanvas::PanelAt(QPointF point) const {
    return MosaicLayoutPainter::PanelAtControlPoint(m_layout, size(), point, m_selected);
}

void MosaicLayoutCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    emit panelClicked(PanelAt(event->position()));
    event->accept();
}

} // namespace halvorn::app
