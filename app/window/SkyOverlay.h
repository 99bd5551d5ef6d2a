#pragma once

#include "decorations/SkyOverlayDrawing.h"
#include "viewmodels/sky/SkyAnnotationsPointer.h"
#include "viewmodels/sky/SkyLookPointer.h"

#include <QQuickPaintedItem>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// The viewer's sky layer (QML `SkyOverlay`): the annotations of the picture on screen drawn over it by
// SkyOverlayDrawing, kept in register through the viewer's zoom and pan (`setView`) and the shown picture's size
// (`setBitmap`). It ignores the pointer, so the viewer beneath still pans and zooms. A change of any property
// redraws it.
class SkyOverlay : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant annotations READ annotations WRITE setAnnotations NOTIFY overlayChanged)
    Q_PROPERTY(int bin READ bin WRITE setBin NOTIFY overlayChanged)
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY overlayChanged)
    Q_PROPERTY(bool showConstellations READ showConstellations WRITE setShowConstellations NOTIFY overlayChanged)
    Q_PROPERTY(bool showDetected READ showDetected WRITE setShowDetected NOTIFY overlayChanged)
    Q_PROPERTY(bool showObjects READ showObjects WRITE setShowObjects NOTIFY overlayChanged)
    Q_PROPERTY(bool showNamedStars READ showNamedStars WRITE setShowNamedStars NOTIFY overlayChanged)
    Q_PROPERTY(bool showCompass READ showCompass WRITE setShowCompass NOTIFY overlayChanged)
    Q_PROPERTY(double density READ density WRITE setDensity NOTIFY overlayChanged)
    // The style (a SkyLookPointer; none: the default look) and, read back, its text scale.
    Q_PROPERTY(QVariant look READ look WRITE setLook NOTIFY overlayChanged)
    Q_PROPERTY(double textScale READ textScale NOTIFY overlayChanged)
    // A landscape picture: nothing drawn below the horizon, `horizon` its height from the top as a share of the
    // picture's; `horizonGuide` draws a dashed line there.
    Q_PROPERTY(bool horizonOn READ horizonOn WRITE setHorizonOn NOTIFY overlayChanged)
    // Where the viewer's tool bar ends at the top when it reaches the compass's corner, or 0.
    Q_PROPERTY(double topClear READ topClear WRITE setTopClear NOTIFY overlayChanged)
    Q_PROPERTY(double horizon READ horizon WRITE setHorizon NOTIFY overlayChanged)
    Q_PROPERTY(bool horizonGuide READ horizonGuide WRITE setHorizonGuide NOTIFY overlayChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY viewChanged)
    Q_PROPERTY(double offsetX READ offsetX NOTIFY viewChanged)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY viewChanged)
    Q_PROPERTY(QSizeF bitmapSize READ bitmapSize NOTIFY viewChanged)
    // How many labels the last drawing placed.
    Q_PROPERTY(int labelsDrawn READ labelsDrawn NOTIFY drawn)
    // What the hover card names (its first line) and the coordinate strip's text; empty when not shown.
    Q_PROPERTY(QString hoverTitle READ hoverTitle NOTIFY hoverChanged)
    Q_PROPERTY(QString coordText READ coordText NOTIFY hoverChanged)

public:
    explicit SkyOverlay(QQuickItem* parent = nullptr);

    QVariant annotations() const;
    void setAnnotations(const QVariant& annotations);
    int bin() const { return m_view.Bin; }
    void setBin(int bin) { Set(m_view.Bin, bin); }
    bool showGrid() const { return m_view.ShowGrid; }
    void setShowGrid(bool on) { Set(m_view.ShowGrid, on); }
    bool showConstellations() const { return m_view.ShowConstellations; }
    void setShowConstellations(bool on) { Set(m_view.ShowConstellations, on); }
    bool showDetected() const { return m_view.ShowDetected; }
    void setShowDetected(bool on) { Set(m_view.ShowDetected, on); }
    bool showObjects() const { return m_view.ShowObjects; }
    void setShowObjects(bool on) { Set(m_view.ShowObjects, on); }
    bool showNamedStars() const { return m_view.ShowNamedStars; }
    void setShowNamedStars(bool on) { Set(m_view.ShowNamedStars, on); }
    bool showCompass() const { return m_view.ShowCompass; }
    void setShowCompass(bool on) { Set(m_view.ShowCompass, on); }
    double density() const { return m_view.Density; }
    void setDensity(double density) { Set(m_view.Density, density); }
    QVariant look() const;
    void setLook(const QVariant& look);
    double textScale() const { return SkyOverlayDrawing::LookOf(m_view).TextScale; }
    bool horizonOn() const { return m_view.HorizonOn; }
    void setHorizonOn(bool on) { Set(m_view.HorizonOn, on); }
    double topClear() const { return m_view.TopClear; }
    void setTopClear(double y) { Set(m_view.TopClear, y); }
    double horizon() const { return m_view.Horizon; }
    void setHorizon(double height) { Set(m_view.Horizon, height); }
    bool horizonGuide() const { return m_view.HorizonGuide; }
    void setHorizonGuide(bool on) { Set(m_view.HorizonGuide, on); }
    double zoom() const { return m_view.Zoom; }
    double offsetX() const { return m_view.OffsetX; }
    double offsetY() const { return m_view.OffsetY; }
    QSizeF bitmapSize() const { return {m_view.BitmapWidth, m_view.BitmapHeight}; }
    int labelsDrawn() const { return m_labelsDrawn; }
    QString hoverTitle() const { return m_hover.Title; }
    QString coordText() const { return m_hover.Strip; }

    Q_INVOKABLE void setView(double zoom, double offsetX, double offsetY);
    Q_INVOKABLE void setBitmap(double width, double height);
    // The pointer on the layer, or none once it left.
    Q_INVOKABLE void setHover(double x, double y);
    Q_INVOKABLE void clearHover();

    void paint(QPainter* painter) override;

signals:
    void overlayChanged();
    void viewChanged();
    void drawn();
    void hoverChanged();

private:
    template <typename T> void Set(T& member, const T& value) {
        if (member == value) {
            return;
        }
        member = value;
        emit overlayChanged();
        update();
    }

    void FindHover();

    SkyAnnotationsPointer m_annotations;
    SkyLookPointer m_look;
    SkyOverlayDrawing::HoverFound m_hover;
    SkyOverlayDrawing::View m_view;
    int m_labelsDrawn = 0;
};

} // namespace halvorn::app
