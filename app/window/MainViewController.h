#pragma once

#include "window/KeyRouter.h"
#include "window/WindowGeometry.h"

#include <QBrush>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <memory>

class QKeyEvent;

namespace halvorn::app {

struct AppSettings;
class MainViewModel;
class TimerFactory;

// The main window's view code: what the window does beyond its bindings. It restores and stores the window's place
// and size, sees every key before the focused control (scan, rescan, cancel, stepping through the list), takes a
// browsed folder, and on closing stores the geometry and shuts the view model down (its runs stop, then the scan
// database closes). Made by the shell with
// the view model; QML reads it as `controller`. UI thread only.
class MainViewController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SelectedIndex READ SelectedIndex NOTIFY SelectedIndexChanged)

public:
    MainViewController(MainViewModel& viewModel, AppSettings& settings, TimerFactory& timers,
                       QObject* parent = nullptr);
    ~MainViewController() override;

    // Takes the loaded (still hidden) main window: restores its geometry, shows it and starts watching it.
    void Attach(QQuickWindow& window);

    // The place of the selected row among the shown rows, or -1.
    int SelectedIndex() const;

    // The browse dialog's answer: the folder becomes the folder to scan, and the scan starts.
    Q_INVOKABLE void ScanBrowsedFolder(const QUrl& folder);
    // Moves the selection one shown row up (-1) or down (+1).
    Q_INVOKABLE void StepSelection(int delta);
    // The colour of a row's brush, for QML, which draws colours rather than brushes.
    Q_INVOKABLE static QColor Colour(const QBrush& brush) { return brush.color(); }

signals:
    void SelectedIndexChanged();
    // Ctrl+comma: the window shows the settings window (the open one, when there is one).
    void settingsRequested(); // lower case: QML names its handler onSettingsRequested

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowGeometry::Snapshot Current() const;
    void ShowRestored();
    bool OnKey(const QKeyEvent& key);
    KeyRouter::State KeyState() const;
    bool Carry(const KeyRouter::Decision& decision);
    static bool AnyCardOpen(const KeyRouter::State& state);
    static bool ArrowsFree(KeyRouter::Focus focus, const QQuickItem* item);
    void OnClosing();

    MainViewModel& m_viewModel;
    AppSettings& m_settings;
    QPointer<QQuickWindow> m_window; // the engine may destroy the window first
    WindowGeometry m_geometry;
    bool m_closed = false;
};

} // namespace halvorn::app
