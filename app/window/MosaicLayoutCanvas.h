#pragma once

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// The planned mosaic's canvas, its panels' sky footprints with their numbered badges and the summary of its size,
// field and centre, as MosaicLayoutPainter draws them; the selected panel on top. A left click inside a footprint
// names its panel (the one whose centre is nearest where footprints overlap); a click outside every footprint, or
// on the selected panel again, names -1. Drawn as it is: night vision does not map it.
class MosaicLayoutCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The view model's LayoutFootprints (see MosaicLayoutPainter).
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
    // What a click at the item point names: a panel, or -1.
    int PanelAt(QPointF point) const;

signals:
    void layoutChanged();
    void selectedPanelIndexChanged();
    void panelClicked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QVariantList m_layout;
    int m_selected = -1;
};

} // namespace halvorn::app
