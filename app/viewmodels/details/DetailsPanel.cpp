#include "viewmodels/details/DetailsPanel.h"

#include "viewmodels/common/PropertyRule.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {

DetailsPanel::DetailsPanel(SettingsSaver& settings, std::function<bool()> viewHasColumn, QObject* parent)
    : QObject(parent), m_settings(settings), m_viewHasColumn(std::move(viewHasColumn)), m_commands(*this),
      m_visible(!settings.Settings().InspectorFolded) {}

void DetailsPanel::SetIsInspectorVisible(bool visible) {
    // Opened while it has no room, it shows anyway; folded, it folds again for the room from then on.
    const bool withoutRoom = visible && !m_dockHasRoom;
    const bool shownChanged = Assign(m_openWithoutRoom, withoutRoom);
    if (!Assign(m_visible, visible)) {
        if (shownChanged) {
            emit InspectorChanged();
        }
        return;
    }
    m_settings.Settings().InspectorFolded = !visible;
    m_settings.Request();
    emit InspectorChanged();
}

void DetailsPanel::SetInspectorWidth(double width) {
    // A NaN width from a broken drag keeps the width it had.
    if (std::isnan(width)) {
        return;
    }
    if (Assign(m_width, std::clamp(width, MinimumWidth, MaximumWidth))) {
        emit InspectorWidthChanged();
    }
}

void DetailsPanel::SetDockHasRoom(bool room) {
    const bool dock = ShowInspectorDock();
    if (!Assign(m_dockHasRoom, room)) {
        return;
    }
    m_openWithoutRoom = false;
    emit DockHasRoomChanged();
    // The panes are laid out again only when what shows changes: a folded inspector stays as it is.
    if (ShowInspectorDock() != dock) {
        emit InspectorChanged();
    }
}

Command* DetailsPanel::ToggleInspectorCommand() {
    // What the toggle shows is what it changes: a dock folded for the room opens.
    return m_commands.Get("ToggleInspector", [this](const QVariant&) {
        SetIsInspectorVisible(!(m_visible && (m_dockHasRoom || m_openWithoutRoom)));
    });
}

} // namespace halvorn::app
