#pragma once

#include "viewmodels/projects/ProjectsViewModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

// Keeps the program's one projects window, owned by the main window and centred on it: a request opens it and
// lists the projects, a request while it is open brings it to the front and lists them again. UI thread only.
class ProjectsOpener : public QObject {
    Q_OBJECT

public:
    using ScaleSource = std::function<double()>;

    ProjectsOpener(QQmlEngine& engine, ViewModelServices services, ProjectsViewModel::Needs needs, ScaleSource scale,
                   QObject* parent = nullptr);
    ~ProjectsOpener() override;

    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // Opens the window (or brings it to the front) and refreshes it; false when it could not be made.
    bool Open();
    // Lists the projects again when the window is open (a project was saved).
    void Refresh();
    bool IsOpen() const { return m_window != nullptr; }
    QQuickWindow* Window() const { return m_window; }
    ProjectsViewModel* Model() const { return m_model.get(); }

private:
    QQmlEngine& m_engine;
    ViewModelServices m_services;
    ProjectsViewModel::Needs m_needs;
    ScaleSource m_scale;
    QPointer<QQuickWindow> m_owner;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickWindow> m_closing;
    std::unique_ptr<ProjectsViewModel> m_model;
};

} // namespace halvorn::app
