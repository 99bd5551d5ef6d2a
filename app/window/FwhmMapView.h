#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

class NightVision;

// The star-size map of a field: a grid of cells, each coloured by how its median star size (FWHM) compares with the
// map's median and labelled with its value (arcseconds when the map has a pixel scale, else pixels). `map` is the
// view model's field map (Cols, Rows, Values row by row from the top, MedianFwhm, PixelScale); an empty map draws
// nothing. Its implicit height follows its width by the map's rows and columns.
class FwhmMapView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(bool nightVision READ nightVision WRITE setNightVision NOTIFY nightVisionChanged)

public:
    explicit FwhmMapView(QQuickItem* parent = nullptr);

    QVariantMap map() const { return m_map; }
    void setMap(const QVariantMap& map);
    bool nightVision() const { return m_night; }
    void setNightVision(bool on);

    // The colour of a cell whose star size is `ratio` times the median: the scale's stops interpolated channel by
    // channel (truncated), held at the first and last stop, then passed through night vision.
    static QColor Colour(double ratio, const NightVision& night);
    // The height for a width: width × rows / columns, or width × 0.66 without a map, rounded halves to even.
    static double HeightFor(double width, const QVariantMap& map);

    void paint(QPainter* painter) override;

signals:
    void mapChanged();
    void nightVisionChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void Measure();

    QVariantMap m_map;
    bool m_night = false;
};

} // namespace halvorn::app
