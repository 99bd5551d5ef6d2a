#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// A line drawing on the 24 by 24 icon grid (IconPath), scaled into the item's top-left square and painted smooth
// into the item's own picture: stroked with round caps and joins, or filled. The kit's Icon is this item; painted
// once per change, it needs no multisampled layer of its own, which a software graphics driver draws slowly.
class IconDrawing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ Path WRITE SetPath NOTIFY PathChanged)
    Q_PROPERTY(QColor colour READ Colour WRITE SetColour NOTIFY ColourChanged)
    Q_PROPERTY(qreal strokeWidth READ StrokeWidth WRITE SetStrokeWidth NOTIFY StrokeWidthChanged)
    Q_PROPERTY(bool filled READ Filled WRITE SetFilled NOTIFY FilledChanged)

public:
    // The grid the paths are written on.
    static constexpr qreal GridSide = 24;

    explicit IconDrawing(QQuickItem* parent = nullptr);

    const QString& Path() const { return m_path; }
    void SetPath(const QString& path);
    const QColor& Colour() const { return m_colour; }
    void SetColour(const QColor& colour);
    qreal StrokeWidth() const { return m_strokeWidth; }
    void SetStrokeWidth(qreal width);
    bool Filled() const { return m_filled; }
    void SetFilled(bool filled);

    void paint(QPainter* painter) override;

signals:
    void PathChanged();
    void ColourChanged();
    void StrokeWidthChanged();
    void FilledChanged();

private:
    QString m_path;
    QPainterPath m_outline;
    QColor m_colour;
    qreal m_strokeWidth = 2.1;
    bool m_filled = false;
};

} // namespace halvorn::app
