#pragma once

#include "window/ViewerGeometry.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// The frame viewer's zoom and pan for QML: the viewport reports its size, the picture its size and the pointer
// its presses, moves and wheel turns; the picture is drawn at `zoom` with its top left corner at the offset.
class ViewerZoom : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double zoom READ zoom NOTIFY changed)
    Q_PROPERTY(double offsetX READ offsetX NOTIFY changed)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    explicit ViewerZoom(QObject* parent = nullptr);

    double zoom() const { return m_geometry.Zoom(); }
    double offsetX() const { return m_geometry.Offset().x(); }
    double offsetY() const { return m_geometry.Offset().y(); }
    QString label() const { return m_geometry.ZoomLabel(); }

    Q_INVOKABLE void setViewport(double width, double height);
    Q_INVOKABLE void setPicture(double width, double height);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void fit();
    Q_INVOKABLE void actualSize();
    // `notches`: the wheel's turn in notches (angle delta / 120).
    Q_INVOKABLE void wheel(double x, double y, double notches);
    Q_INVOKABLE void beginPan(double x, double y);
    Q_INVOKABLE void panTo(double x, double y);
    Q_INVOKABLE void endPan(double x, double y);

signals:
    void changed();

private:
    template <typename Change> void Apply(Change change);

    ViewerGeometry m_geometry;
    QSizeF m_viewport;
};

} // namespace halvorn::app
