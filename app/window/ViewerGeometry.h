#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

namespace halvorn::app {

// The frame viewer's zoom and pan: the picture is drawn scaled by Zoom() with its top left corner at Offset() in
// the viewport. After a zoom or a pan the visible part is remembered as picture fractions, so the same part stays
// in view when the viewport is resized or the next picture is shown; a fit forgets it. Pure arithmetic: the
// viewer item feeds it sizes and pointer positions and draws what it says.
class ViewerGeometry {
public:
    static constexpr double MinZoom = 0.02;
    static constexpr double MaxZoom = 20.0;
    static constexpr double MaxRestoredZoom = 40.0;
    // A press that travels at most this far in both directions is a tap, not a pan.
    static constexpr double TapTravel = 4.0;

    // A new viewport size: the remembered view is restored, or the picture fitted.
    void SetViewport(QSizeF viewport);
    // A new picture (its size in pixels): the remembered view is restored, or the picture fitted.
    void SetPicture(QSizeF picture);

    void Fit();
    // One picture pixel per viewport unit, centred; remembered.
    void ActualSize();
    // Zooms by the factor about a viewport point, which keeps the picture point under it; clamped to 0.02 … 20.
    void ZoomAt(QPointF point, double factor);
    // A wheel turn of `notches` (clamped to ±3; fractions, as touchpads give, count half) zooms about the point.
    void Wheel(QPointF point, double notches);

    void BeginPan(QPointF point);
    void PanTo(QPointF point);
    // Ends a pan; true when the press moved at most TapTravel in both directions (a tap).
    bool EndPan(QPointF point);
    bool Panning() const { return m_panning; }

    double Zoom() const { return m_zoom; }
    double FitZoom() const;
    QPointF Offset() const { return m_offset; }
    bool ViewRemembered() const { return m_captured; }
    // "Fit" at the fit scale, else the zoom in whole percent: "250%".
    QString ZoomLabel() const;

private:
    bool HasSizes() const;
    void Capture();
    void Restore();

    QSizeF m_viewport;
    QSizeF m_picture;
    double m_zoom = 1.0;
    QPointF m_offset;
    bool m_captured = false;
    double m_visibleFraction = 1.0;
    bool m_wholeAtActualSize = false; // at 1:1 with the whole width in view
    QPointF m_centre{0.5, 0.5};
    bool m_panning = false;
    QPointF m_panStart;
    QPointF m_panOrigin;
};

} // namespace halvorn::app
