#include "viewmodels/layout/LayoutPanel.h"

#include "viewmodels/PropertyRule.h"

#include <cmath>

namespace halvorn::app {
namespace {

constexpr double UiScales[] = {1, 1.25, 1.5, 1.75, 2};

QString Percent(double scale) {
    return QString::number(std::lround(scale * 100));
}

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
    QString refusal;
    const QSizeF needed(MinimumWidth() * scale, MinimumHeight() * scale);
    if (!m_autoScale && scale > 1 && !m_room.isEmpty() &&
        (needed.width() > m_room.width() || needed.height() > m_room.height())) {
        refusal = QStringLiteral("Interface size %1% needs a window of at least %2 × %3, and this screen has room "
                                 "for %4 × %5: the size stays at %6%.")
                      .arg(Percent(scale))
                      .arg(std::ceil(needed.width()))
                      .arg(std::ceil(needed.height()))
                      .arg(std::floor(m_room.width()))
                      .arg(std::floor(m_room.height()))
                      .arg(Percent(m_uiScale));
    }
    if (Assign(m_refusal, refusal)) {
        emit UiScaleRefusalChanged();
    }
    if (!refusal.isEmpty()) {
        // The choice box shows the scale kept again.
        emit UiScaleChanged();
        return;
    }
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
