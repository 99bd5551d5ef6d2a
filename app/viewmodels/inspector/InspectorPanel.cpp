/*
 * Keeps the inspector's visibility and width. Visibility starts from the settings, where it is
 * stored inverted as InspectorFolded, and a change is written there and a save requested before
 * the signal goes out; the width is only clamped and signalled here.
 */
#include "viewmodels/inspector/InspectorPanel.h"

#include "viewmodels/PropertyRule.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {

InspectorPanel::InspectorPanel(SettingsSaver& settings, std::function<bool()> viewHasColumn, QObject* parent)
    : QObject(parent), m_settings(settings), m_viewHasColumn(std::move(viewHasColumn)), m_commands(*this),
      m_visible(!settings.Settings().InspectorFolded) {}

void InspectorPanel::SetIsInspectorVisible(bool visible) {
    if (!Assign(m_visible, visible)) {
        return;
    }
    m_settings.Settings().InspectorFolded = !visible;
    m_settings.Request();
    emit InspectorChanged();
}

void InspectorPanel::SetInspectorWidth(double width) {
    // A NaN width from a broken drag keeps the width it had.
    if (std::isnan(width)) {
        return;
    }
    // Infinity is pulled to a limit, but std::clamp would pass NaN on.
    if (Assign(m_width, std::clamp(width, MinimumWidth, MaximumWidth))) {
        emit InspectorWidthChanged();
    }
}

Command* InspectorPanel::ToggleInspectorCommand() {
    return m_commands.Get("ToggleInspector", [this](const QVariant&) { SetIsInspectorVisible(!m_visible); });
}

} // namespace halvorn::app
