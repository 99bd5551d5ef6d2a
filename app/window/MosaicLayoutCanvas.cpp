#include "window/MosaicLayoutCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantMap>

#include <algorithm>

namespace halvorn::app {

namespace {

constexpr double Margin = 16;
const QColor PanelFill(88, 166, 255, 40);
const QColor PanelEdge(140, 150, 165);
const QColor SelectedEdge(88, 166, 255);
const QColor LabelColour(230, 235, 240);

} // namespace

MosaicLayoutCanvas::MosaicLayoutCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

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

std::vector<QPolygonF> MosaicLayoutCanvas::Fitted() const {
    std::vector<QPolygonF> polygons;
    if (m_layout.isEmpty())
        return polygons;
    const QVariantMap first = m_layout.first().toMap();
    const double canvasWidth = first.value(QStringLiteral("CanvasWidth")).toDouble();
    const double canvasHeight = first.value(QStringLiteral("CanvasHeight")).toDouble();
    if (canvasWidth <= 0 || canvasHeight <= 0)
        return polygons;
    const double scale =
        std::max(0.0, std::min((width() - 2 * Margin) / canvasWidth, (height() - 2 * Margin) / canvasHeight));
    const QPointF origin((width() - canvasWidth * scale) / 2, (height() - canvasHeight * scale) / 2);
    for (const QVariant& entry : m_layout) {
        QPolygonF polygon;
        for (const QVariant& corner : entry.toMap().value(QStringLiteral("Corners")).toList()) {
            polygon << origin + corner.toPointF() * scale;
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

void MosaicLayoutCanvas::paint(QPainter* painter) {
    const std::vector<QPolygonF> polygons = Fitted();
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const QPolygonF& polygon = polygons[i];
        if (polygon.size() != 4)
            continue;
        const bool selected = static_cast<int>(i) == m_selected;
        painter->setPen(QPen(selected ? SelectedEdge : PanelEdge, selected ? 2.5 : 1.5));
        painter->setBrush(PanelFill);
        painter->drawPolygon(polygon);
        painter->setPen(LabelColour);
        painter->drawText(polygon.boundingRect(), Qt::AlignCenter,
                          m_layout[static_cast<int>(i)].toMap().value(QStringLiteral("Label")).toString());
    }
}

int MosaicLayoutCanvas::PanelAt(QPointF point) const {
    const std::vector<QPolygonF> polygons = Fitted();
    for (int i = static_cast<int>(polygons.size()) - 1; i >= 0; --i) {
        if (polygons[static_cast<std::size_t>(i)].containsPoint(point, Qt::OddEvenFill))
            return i;
    }
    return -1;
}

void MosaicLayoutCanvas::mousePressEvent(QMouseEvent* event) {
    emit panelClicked(PanelAt(event->position()));
    event->accept();
}

} // namespace halvorn::app
