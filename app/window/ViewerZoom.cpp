/*
 * Forwards QML's sizes, buttons and pointer input to a ViewerGeometry and emits one changed signal
 * after each call that may alter the view, so bindings reread zoom, offsets and label together.
 */
#include "window/ViewerZoom.h"

namespace halvorn::app {

ViewerZoom::ViewerZoom(QObject* parent) : QObject(parent) {}

template <typename Change> void ViewerZoom::Apply(Change change) {
    change();
    emit changed();
}

void ViewerZoom::setViewport(double width, double height) {
    m_viewport = {width, height};
    Apply([&] { m_geometry.SetViewport(m_viewport); });
}

void ViewerZoom::setPicture(double width, double height) {
    Apply([&] { m_geometry.SetPicture({width, height}); });
}

void ViewerZoom::zoomIn() {
    Apply([&] { m_geometry.ZoomAt({m_viewport.width() / 2, m_viewport.height() / 2}, 1.25); });
}

// 0.8 is the inverse of 1.25, so a step in and a step out cancel unless a zoom limit clamped one
// of them.
void ViewerZoom::zoomOut() {
    Apply([&] { m_geometry.ZoomAt({m_viewport.width() / 2, m_viewport.height() / 2}, 0.8); });
}

void ViewerZoom::fit() {
    Apply([&] { m_geometry.Fit(); });
}

void ViewerZoom::actualSize() {
    Apply([&] { m_geometry.ActualSize(); });
}

void ViewerZoom::wheel(double x, double y, double notches) {
    Apply([&] { m_geometry.Wheel({x, y}, notches); });
}

void ViewerZoom::beginPan(double x, double y) {
    m_geometry.BeginPan({x, y});
}

// Moves without a begun pan emit nothing, so plain hovering does not refresh the bindings.
void ViewerZoom::panTo(double x, double y) {
    if (m_geometry.Panning()) {
        Apply([&] { m_geometry.PanTo({x, y}); });
    }
}

void ViewerZoom::endPan(double x, double y) {
    m_geometry.EndPan({x, y});
}

} // namespace halvorn::app
