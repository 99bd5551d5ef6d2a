#pragma once

#include "viewmodels/CommandCache.h"
#include "viewmodels/SettingsSaver.h"

#include <QObject>
#include <QVariantList>

namespace halvorn::app {

// The window's layout kept in the settings: the interface scale (the user's pick is stored; the scale the window
// proposes for its screen is taken only while the user has picked none, and not stored) and whether the inspector
// is shown. Each starts as the settings say.
class LayoutPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool IsInspectorVisible READ IsInspectorVisible WRITE SetIsInspectorVisible NOTIFY IsInspectorVisibleChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleInspectorCommand READ ToggleInspectorCommand CONSTANT)
    Q_PROPERTY(double UiScale READ UiScale WRITE SetUiScale NOTIFY UiScaleChanged)
    Q_PROPERTY(QVariantList UiScaleOptions READ UiScaleOptions CONSTANT)

public:
    explicit LayoutPanel(SettingsSaver& settings, QObject* parent = nullptr);

    bool IsInspectorVisible() const { return m_inspectorVisible; }
    void SetIsInspectorVisible(bool visible);
    Q_INVOKABLE void ToggleInspector() { SetIsInspectorVisible(!IsInspectorVisible()); }
    Command* ToggleInspectorCommand();
    double UiScale() const { return m_uiScale; }
    void SetUiScale(double scale);
    static QVariantList UiScaleOptions();
    // The scale the window proposes for its screen; taken only while the user has not picked one, and not stored.
    void ApplyAutoUiScale(double scale);

signals:
    void IsInspectorVisibleChanged();
    void UiScaleChanged();

private:
    SettingsSaver& m_settings;
    CommandCache m_commands;
    bool m_inspectorVisible = true;
    double m_uiScale = 1;
    bool m_autoScale = false;
};

} // namespace halvorn::app
