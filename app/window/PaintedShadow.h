#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// A soft drop shadow painted from a blurred picture, for software rendering, which draws no shader effects. Laid
// behind a box with `anchors.fill` and `anchors.margins: -blur`: it shades a rounded box of the item's size less
// `blur` on every side, moved down by `offsetY`, spread by `blur`. The blurred picture is made again only when the
// size or a property changes.
class PaintedShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal blur READ Blur WRITE SetBlur NOTIFY ShapeChanged)
    Q_PROPERTY(qreal offsetY READ OffsetY WRITE SetOffsetY NOTIFY ShapeChanged)
    Q_PROPERTY(qreal radius READ Radius WRITE SetRadius NOTIFY ShapeChanged)
    Q_PROPERTY(QColor colour READ Colour WRITE SetColour NOTIFY ShapeChanged)

public:
    explicit PaintedShadow(QQuickItem* parent = nullptr);

    qreal Blur() const { return m_blur; }
    void SetBlur(qreal blur);
    qreal OffsetY() const { return m_offsetY; }
    void SetOffsetY(qreal offset);
    qreal Radius() const { return m_radius; }
    void SetRadius(qreal radius);
    const QColor& Colour() const { return m_colour; }
    void SetColour(const QColor& colour);

    void paint(QPainter* painter) override;

    // The shadow of a box this size (margins included) as a picture of the item's size.
    static QImage Make(QSize size, qreal blur, qreal offsetY, qreal radius, const QColor& colour);

signals:
    void ShapeChanged();

private:
    void Changed();

    qreal m_blur = 0;
    qreal m_offsetY = 0;
    qreal m_radius = 0;
    QColor m_colour = QColor(0, 0, 0, 0xA0);
    QImage m_cache;
};

} // namespace halvorn::app
