#include "viewmodels/layout/LayoutPanel.h"

#include "viewmodels/PropertyRule.h"

namespace halvorn::app {
namespace {

constexpr double UiScales[] = {1, 1.25, 1.5, 1.75, 2};

} // namespace

LayoutPanel::LayoutPanel(SettingsSaver& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_commands(*this),
      m_inspectorVisible(!settings.Settings().InspectorFolded), m_uiScale(settings.Settings().UiScale) {}

Command* LayoutPanel::ToggleInspectorCommand() {
    return m_commands.Get("ToggleInspector", [this](const QVariant&) { ToggleInspector(); });
}

void LayoutPanel::SetIsInspectorVisible(bool visible) {
    if (!Assign(m_inspectorVisible, visible)) {
        return;
    }
    m_settings.Settings().InspectorFolded = !visible;
    m_settings.Request();
    emit IsInspectorVisibleChanged();
}

void LayoutPanel::SetUiScale(double scale) {
    if (!Assign(m_uiScale, scale)) {
        return;
    }
    if (!m_autoScale) {
        m_settings.Settings().UiScale = scale;
        m_settings.Settings().UiScalePicked = true;
        m_settings.Request();
    }
    emit UiScaleChanged();
}

QVariantList LayoutPanel::UiScaleOptions() {
    QVariantList options;
    for (const double scale : UiScales) {
        options.push_back(scale);
    }
    return options;
}

void LayoutPanel::ApplyAutoUiScale(double scale) {
    if (m_settings.Settings().UiScalePicked) {
        return;
    }
    m_autoScale = true;
    SetUiScale(scale);
    m_autoScale = false;
}

} // namespace halvorn::app
