#pragma once

#include "viewmodels/editor/EditorViewModel.h"
#include "window/EditorWindowController.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

// Keeps the program's one editor window. A request opens the editor's model on the pool and then its window,
// beside the main window and centred on it; a request while one is open brings that one to the front instead.
// Closing the window cancels its running operation; its model goes once the window is gone, and memory is given
// back a little later. UI thread only.
class EditorOpener : public QObject {
    Q_OBJECT

public:
    using StatusSink = std::function<void(const QString& text, bool isError)>;
    using ScaleSource = std::function<double()>;
    static constexpr int TrimDelayMs = 1500;

    EditorOpener(QQmlEngine& engine, EditorServices services, StatusSink status, ScaleSource scale,
                 QObject* parent = nullptr);
    ~EditorOpener() override;

    // The window the editor stands beside and is centred on.
    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // The main window's request: the source is made off the UI thread.
    void Request(std::function<EditorSource()> makeSource);
    // The open editor window, or nullptr.
    QQuickWindow* Window() const { return m_window; }
    EditorWindowController* Controller() const { return m_controller; }

signals:
    // The editor window was shown (with its model), or closed.
    void EditorShown();
    void EditorClosed();

private:
    void ShowEditor(std::unique_ptr<EditorViewModel> model);
    void BringToFront();
    void OnClosed();

    QQmlEngine& m_engine;
    EditorServices m_services;
    StatusSink m_status;
    ScaleSource m_scale;
    QPointer<QQuickWindow> m_owner;
    QPointer<QQuickWindow> m_window;
    // Owned by its window, which deletes it when it goes.
    QPointer<EditorWindowController> m_controller;
    bool m_opening = false;
    // Whether this object still exists when an opening ends.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace halvorn::app
