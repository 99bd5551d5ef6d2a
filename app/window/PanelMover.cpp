/*
 * Works out a panel's position from its sizes, its default place and the user's drag. Each changed
 * input emits inputsChanged, which runs place; that clamps the wanted point through Place and
 * emits placed if the result differs. A drag runs from dragStart through dragMove to dragEnd or
 * dragLost, and moves without a start are ignored.
 */
#include "window/PanelMover.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {

PanelMover::PanelMover(QObject* parent) : QObject(parent) {
    connect(this, &PanelMover::inputsChanged, this, &PanelMover::place);
}

PanelMover::Placement PanelMover::Place(QPointF wanted, const Room& room) {
    const double maxX = std::max(0.0, room.HostWidth - room.PanelWidth);
    // With the workspace's bottom at 700, a panel 400 high may go down to y 580, one 80 high to
    // 620. At 580 just 120 is left below, so the height limit becomes the floor of 160.
    const double maxY = std::max(0.0, room.WorkspaceBottom - std::min(KeptAbove, room.PanelHeight));
    const double x = std::clamp(wanted.x(), 0.0, maxX);
    const double y = std::clamp(wanted.y(), 0.0, maxY);
    return {.Translation = QPointF(x, y), .MaxHeight = std::max(HeightFloor, room.WorkspaceBottom - y)};
}

void PanelMover::Set(double& field, double value) {
    // NaN never equals itself; without the second test, setting an unknown default again would
    // signal a change each time.
    if (field == value || (std::isnan(field) && std::isnan(value))) {
        return;
    }
    field = value;
    emit inputsChanged();
}

void PanelMover::place() {
    const bool known = std::isfinite(m_defaultX) && std::isfinite(m_defaultY);
    const double defaultTop = m_fromBottom ? m_defaultY - m_panelHeight : m_defaultY;
    const QPointF wanted = m_chosen.value_or(known ? QPointF(m_defaultX, defaultTop) : QPointF(Fallback, Fallback));
    const Placement next = Place(wanted, {.HostWidth = m_hostWidth,
                                          .WorkspaceBottom = m_workspaceBottom,
                                          .PanelWidth = m_panelWidth,
                                          .PanelHeight = m_panelHeight});
    if (next.Translation != m_placement.Translation || next.MaxHeight != m_placement.MaxHeight) {
        m_placement = next;
        emit placed();
    }
}

void PanelMover::dragStart(double pointerX, double pointerY) {
    m_dragging = true;
    // Keeps the pointer's distance from the panel's corner, so the panel does not jump. Pressed at
    // (300, 50) with the panel at (280, 40), the grab is (20, 10), and a move to (310, 70) asks
    // for (290, 60).
    m_grab = QPointF(pointerX, pointerY) - m_placement.Translation;
    emit placed();
}

void PanelMover::dragMove(double pointerX, double pointerY) {
    if (!m_dragging) {
        return;
    }
    m_chosen = QPointF(pointerX, pointerY) - m_grab;
    place();
}

void PanelMover::dragEnd() {
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    // The panel stays where the clamp put it, not where the pointer ran to.
    m_chosen = m_placement.Translation;
    emit placed();
}

void PanelMover::dragLost() {
    if (m_dragging) {
        m_dragging = false;
        emit placed();
    }
}

} // namespace halvorn::app
