#pragma once

#include <QColor>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace halvorn::app {

// The planned mosaic's panels as their footprints on the canvas, fitted into the item with their numbers; the
// selected one drawn in the accent colour. A click inside a footprint names its panel (the last drawn wins where
// footprints overlap); a click outside every footprint names -1. Drawn as it is: night vision does not map it.
class MosaicLayoutCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The view model's LayoutFootprints: Corners (x, y pairs, rows from the top), Label, CanvasWidth, CanvasHeight.
    Q_PROPERTY(QVariantList layout READ layout WRITE setLayout NOTIFY layoutChanged)
    Q_PROPERTY(
        int selectedPanelIndex READ selectedPanelIndex WRITE setSelectedPanelIndex NOTIFY selectedPanelIndexChanged)

public:
    explicit MosaicLayoutCanvas(QQuickItem* parent = nullptr);

    QVariantList layout() const { return m_layout; }
    void setLayout(const QVariantList& layout);
    int selectedPanelIndex() const { return m_selected; }
    void setSelectedPanelIndex(int index);
    void paint(QPainter* painter) override;
    // The panel whose footprint holds the item point, or -1.
    int PanelAt(QPointF point) const;

signals:
    void layoutChanged();
    void selectedPanelIndexChanged();
    void panelClicked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The footprints in item coordinates, fitted with a margin.
    std::vector<QPolygonF> Fitted() const;

    QVariantList m_layout;
    int m_selected = -1;
};

} // namespace halvorn::app
