#pragma once

#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/SettingsSaver.h"

#include <QObject>

#include <functional>

namespace halvorn::app {

// The inspector column at the workspace's right edge: open (the dock and its splitter) or folded (the thin strip),
// kept in the settings as "InspectorFolded"; neither shows in the views that take the whole width (the summary and
// the library views). Its width starts at 292 in every run and stays within 240..640; it is not stored. In a window
// too narrow for the dock beside the list (told by the window) the open dock shows folded, as its strip, and the
// setting stays; opening it there shows it anyway until it is folded or the window has room again.
class DetailsPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsInspectorVisible READ IsInspectorVisible NOTIFY InspectorChanged)
    Q_PROPERTY(bool ShowInspectorDock READ ShowInspectorDock NOTIFY InspectorChanged)
    Q_PROPERTY(bool ShowInspectorStrip READ ShowInspectorStrip NOTIFY InspectorChanged)
    Q_PROPERTY(bool DockHasRoom READ DockHasRoom WRITE SetDockHasRoom NOTIFY DockHasRoomChanged)
    Q_PROPERTY(double InspectorWidth READ InspectorWidth WRITE SetInspectorWidth NOTIFY InspectorWidthChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleInspectorCommand READ ToggleInspectorCommand CONSTANT)

public:
    static constexpr double StartWidth = 292;
    static constexpr double MinimumWidth = 240;
    static constexpr double MaximumWidth = 640;

    // Built with the settings and what it asks the frame list: whether the current view leaves room for the column.
    DetailsPanel(SettingsSaver& settings, std::function<bool()> viewHasColumn, QObject* parent = nullptr);

    bool IsInspectorVisible() const { return m_visible; }
    void SetIsInspectorVisible(bool visible);
    bool ShowInspectorDock() const { return m_visible && (m_dockHasRoom || m_openWithoutRoom) && m_viewHasColumn(); }
    bool ShowInspectorStrip() const { return !ShowInspectorDock() && m_viewHasColumn(); }
    bool DockHasRoom() const { return m_dockHasRoom; }
    void SetDockHasRoom(bool room);
    double InspectorWidth() const { return m_width; }
    // Clamped to 240..640.
    void SetInspectorWidth(double width);
    Command* ToggleInspectorCommand();
    // The view changed: the dock and the strip are worked out again.
    void ViewChanged() { emit InspectorChanged(); }

signals:
    void InspectorChanged();
    void DockHasRoomChanged();
    void InspectorWidthChanged();

private:
    SettingsSaver& m_settings;
    std::function<bool()> m_viewHasColumn;
    CommandCache m_commands;
    bool m_visible;
    bool m_dockHasRoom = true;
    bool m_openWithoutRoom = false; // opened by the user while the window had no room for it
    double m_width = StartWidth;
};

} // namespace halvorn::app
