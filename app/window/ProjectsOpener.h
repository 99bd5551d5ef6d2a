#pragma once

#include "viewmodels/projects/ProjectsViewModel.h"
#include "window/ClosedWindows.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

class WindowIncubation;

// Keeps the program's one projects window, owned by the main window and centred on it: a request lists the
// projects and builds the window between frames, shown once built; a request while it is open brings it to the
// front and lists them again (while it is being built, nothing more). A window still being built when the program
// ends is dropped. UI thread only.
class ProjectsOpener : public QObject {
    Q_OBJECT

public:
    using ScaleSource = std::function<double()>;

    ProjectsOpener(QQmlEngine& engine, ViewModelServices services, ProjectsViewModel::Needs needs, ScaleSource scale,
                   QObject* parent = nullptr);
    ~ProjectsOpener() override;

    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // Opens the window (or brings it to the front) and refreshes it.
    void Open();
    // Lists the projects again when the window is open (a project was saved).
    void Refresh();
    // Whether the window is shown (built); IsOpening while it is being built.
    bool IsOpen() const { return m_window != nullptr; }
    bool IsOpening() const { return m_opening; }
    QQuickWindow* Window() const { return m_window; }
    ProjectsViewModel* Model() const { return m_model.get(); }

private:
    void Build();
    void Show(QQuickWindow& window);

    QQmlEngine& m_engine;
    ViewModelServices m_services;
    ProjectsViewModel::Needs m_needs;
    ScaleSource m_scale;
    QPointer<QQuickWindow> m_owner;
    QPointer<QQuickWindow> m_window;
    ClosedWindows m_closed;
    std::unique_ptr<ProjectsViewModel> m_model;
    std::unique_ptr<QQmlComponent> m_component; // the window's QML, loaded off the UI thread and kept
    bool m_opening = false;
    std::unique_ptr<WindowIncubation> m_incubation;
};

} // namespace halvorn::app
