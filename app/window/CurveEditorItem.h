#pragma once

#include "edit/ToneCurve.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickPaintedItem>
#include <QPointF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace halvorn::app {

// The tone-curve control: the curve and its points over the channel's histogram, a quarter grid and the straight
// line. A press away from the points adds one and drags it, a press near one drags that point, a right or double
// press removes an inner point; each edit sets `curve` and announces curveEdited, except the silent insertion that
// starts a press. Redrawn only when something it shows changes; colours come in night-mapped from the window. What
// a drag leaves alone (face, histogram, grid, straight line, border) is drawn once into a picture kept until one of
// them or the size changes, and the curve's line is worked out once per curve: a drag's frame draws that picture,
// the line and the points. A histogram handed while a point is dragged (each preview of the drag brings one) is
// drawn once the drag ends, so the kept picture stays through the drag.
class CurveEditorItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CurveEditor)
    // The curve's points as points (x in, y out, both 0..1), as the editor's model hands them.
    Q_PROPERTY(QVariantList curve READ curve WRITE setCurve NOTIFY curveChanged)
    Q_PROPERTY(QList<int> histogram READ histogram WRITE setHistogram NOTIFY histogramChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY lineColorChanged)
    Q_PROPERTY(QColor faceColor MEMBER m_face NOTIFY coloursChanged)
    Q_PROPERTY(QColor histogramColor MEMBER m_histogramColour NOTIFY coloursChanged)
    Q_PROPERTY(QColor borderColor MEMBER m_border NOTIFY coloursChanged)
    Q_PROPERTY(QColor gridColor MEMBER m_grid NOTIFY coloursChanged)
    Q_PROPERTY(QColor identityColor MEMBER m_identity NOTIFY coloursChanged)
    // The 0..1 square in item coordinates.
    Q_PROPERTY(QRectF plotRect READ plotRect NOTIFY plotRectChanged)

public:
    explicit CurveEditorItem(QQuickItem* parent = nullptr);

    QVariantList curve() const;
    void setCurve(const QVariantList& points);
    const ToneCurve& Curve() const { return m_curve; }
    QList<int> histogram() const { return m_histogram; }
    void setHistogram(const QList<int>& histogram);
    QColor lineColor() const { return m_line; }
    void setLineColor(const QColor& colour);
    QRectF plotRect() const;

    void paint(QPainter* painter) override;

signals:
    void curveChanged();
    void histogramChanged();
    void lineColorChanged();
    void coloursChanged();
    void plotRectChanged();
    void curveEdited();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Press(QMouseEvent& event, bool twice);
    // The picture of what a drag leaves alone, at the device pixels of the item's size.
    QImage Background(double pixelRatio) const;
    // Forgets the kept background (or the curve's line) and asks for a redraw.
    void Restyle();
    void SetCurve(const ToneCurve& curve);
    void Edit(const ToneCurve& curve);
    void EndDrag();

    ToneCurve m_curve;
    QList<int> m_histogram;
    QList<int> m_drawnHistogram; // the one in the kept picture: m_histogram, or the one before a drag began
    QColor m_line{255, 255, 255};
    QColor m_face{0x0B, 0x0F, 0x14};
    QColor m_histogramColour{0x9A, 0xA6, 0xB4, 77};
    QColor m_border{0x2A, 0x33, 0x40};
    QColor m_grid{0x1E, 0x26, 0x32};
    QColor m_identity{0x2E, 0x3A, 0x48};
    int m_dragged = -1;
    QImage m_background;
    std::vector<QPointF> m_curveLine; // the curve's line for the item's size; empty until the next paint works it out
};

} // namespace halvorn::app
