#include "window/ViewerGeometry.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {

bool ViewerGeometry::HasSizes() const {
    return m_picture.width() > 0 && m_picture.height() > 0 && m_viewport.width() > 0 && m_viewport.height() > 0;
}

double ViewerGeometry::FitZoom() const {
    if (!HasSizes()) {
        return 1.0;
    }
    return std::min(m_viewport.width() / m_picture.width(), m_viewport.height() / m_picture.height());
}

void ViewerGeometry::SetViewport(QSizeF viewport) {
    m_viewport = viewport;
    m_captured ? Restore() : Fit();
}

void ViewerGeometry::SetPicture(QSizeF picture) {
    m_picture = picture;
    m_captured ? Restore() : Fit();
}

void ViewerGeometry::Fit() {
    if (!HasSizes()) {
        return;
    }
    m_zoom = FitZoom();
    m_offset = {(m_viewport.width() - m_picture.width() * m_zoom) * 0.5,
                (m_viewport.height() - m_picture.height() * m_zoom) * 0.5};
    m_captured = false;
}

void ViewerGeometry::ActualSize() {
    if (!HasSizes()) {
        return;
    }
    m_zoom = 1.0;
    m_offset = {(m_viewport.width() - m_picture.width()) * 0.5, (m_viewport.height() - m_picture.height()) * 0.5};
    Capture();
}

void ViewerGeometry::ZoomAt(QPointF point, double factor) {
    if (!HasSizes()) {
        return;
    }
    const double zoom = std::clamp(m_zoom * factor, MinZoom, MaxZoom);
    if (std::abs(zoom - m_zoom) < 0.000001) {
        return; // at a limit the picture does not move
    }
    m_offset = point - (point - m_offset) / m_zoom * zoom;
    m_zoom = zoom;
    Capture();
}

void ViewerGeometry::Wheel(QPointF point, double notches) {
    const double turn = std::clamp(notches, -3.0, 3.0);
    if (turn == 0) {
        return;
    }
    ZoomAt(point, std::pow(1.15, std::abs(turn) < 1 ? turn * 0.5 : turn));
}

void ViewerGeometry::BeginPan(QPointF point) {
    m_panning = true;
    m_panStart = point;
    m_panOrigin = m_offset;
}

void ViewerGeometry::PanTo(QPointF point) {
    if (!m_panning) {
        return;
    }
    m_offset = m_panOrigin + (point - m_panStart);
    Capture();
}

bool ViewerGeometry::EndPan(QPointF point) {
    const bool wasPanning = m_panning;
    m_panning = false;
    const QPointF travel = point - m_panStart;
    return wasPanning && std::abs(travel.x()) <= TapTravel && std::abs(travel.y()) <= TapTravel;
}

QString ViewerGeometry::ZoomLabel() const {
    // Without a picture there is no zoom to tell: a figure kept from the last picture would be stale.
    if (!HasSizes() || std::abs(m_zoom - FitZoom()) < 0.001) {
        return QStringLiteral("Fit");
    }
    return QString::number(std::round(m_zoom * 100), 'f', 0) + QLatin1Char('%');
}

void ViewerGeometry::Capture() {
    if (!HasSizes() || m_zoom <= 0) {
        return;
    }
    m_visibleFraction = std::clamp(m_viewport.width() / (m_zoom * m_picture.width()), 0.0001, 1.0);
    m_wholeAtActualSize = std::abs(m_zoom - 1.0) < 0.000001 && m_picture.width() <= m_viewport.width();
    m_centre = {std::clamp((m_viewport.width() * 0.5 - m_offset.x()) / m_zoom / m_picture.width(), 0.0, 1.0),
                std::clamp((m_viewport.height() * 0.5 - m_offset.y()) / m_zoom / m_picture.height(), 0.0, 1.0)};
    m_captured = true;
}

void ViewerGeometry::Restore() {
    if (!HasSizes()) {
        return;
    }
    // A small picture in a large viewport can put a quarter of the fit scale above the top limit; the top limit
    // holds then.
    const double low = std::min(FitZoom() * 0.25, MaxRestoredZoom);
    // The share of the width cannot tell the actual size of a picture narrower than the viewport: that stays
    // remembered as such while the picture still fits at it.
    m_zoom = m_wholeAtActualSize && m_picture.width() <= m_viewport.width()
                 ? 1.0
                 : std::clamp(m_viewport.width() / (m_picture.width() * m_visibleFraction), low, MaxRestoredZoom);
    m_offset = {m_viewport.width() * 0.5 - m_picture.width() * m_centre.x() * m_zoom,
                m_viewport.height() * 0.5 - m_picture.height() * m_centre.y() * m_zoom};
}

} // namespace halvorn::app
