/*
 * Keeps a single projects window and the model behind it. Open either raises the existing window
 * or starts the chain of loading the QML, Build and Show, with m_opening set for as long as that
 * chain runs. Closing hands the window to m_closed and clears m_window, so the next Open builds a
 * new one on the same model.
 */
#include "window/ProjectsOpener.h"

#include "window/ToolWindowPlacement.h"
#include "window/WindowIncubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <utility>

namespace halvorn::app {

namespace {

constexpr auto ProjectsWindowUrl = "qrc:/Veldrin/qml/projects/ProjectsWindow.qml";

} // namespace

ProjectsOpener::ProjectsOpener(QQmlEngine& engine, ViewModelServices services, ProjectsViewModel::Needs needs,
                               ScaleSource scale, QObject* parent)
    : QObject(parent), m_engine(engine), m_services(services), m_needs(std::move(needs)), m_scale(std::move(scale)) {}

ProjectsOpener::~ProjectsOpener() {
    // A window being built, or closed just before and still waiting for its deletion, goes before the model its
    // bindings read.
    m_incubation.reset();
    m_closed.Clear();
    delete m_window.data();
}

void ProjectsOpener::Open() {
    if (m_window != nullptr) {
        BringToolWindowToFront(*m_window);
        Refresh();
        return;
    }
    if (m_opening) {
        return;
    }
    // The model is made at the first request and kept after the window closes, so later windows
    // reuse it.
    if (!m_model) {
        m_model = std::make_unique<ProjectsViewModel>(m_services, m_needs);
    }
    // The list is read while the window is built.
    m_model->RefreshAsync();
    // Set before the call: if the callbacks ran at once, setting it afterwards would leave it true
    // and block later requests.
    m_opening = true;
    WindowIncubation::WhenLoaded(m_component, m_engine, ProjectsWindowUrl, *this, [this] { Build(); });
}

void ProjectsOpener::Build() {
    WindowIncubation::Into(m_incubation, *m_component,
                           {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(m_model.get()))},
                            {QStringLiteral("uiScale"), m_scale ? m_scale() : 1.0}},
                           [this](QQuickWindow* window) {
                               // Cleared before the failure check, so that a window that could not
                               // be made can be asked for again.
                               m_opening = false;
                               if (window == nullptr) {
                                   qWarning("The projects window could not be made: %s",
                                            qPrintable(m_component->errorString()));
                                   return;
                               }
                               Show(*window);
                           });
}

void ProjectsOpener::Show(QQuickWindow& window) {
    m_window = &window;
    if (m_owner != nullptr) {
        window.setTransientParent(m_owner);
    }
    PlaceBesideOwner(window, m_owner);
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible && m_window != nullptr) {
            // m_window is emptied before the window is handed over, so IsOpen is already false and
            // a second hide finds nothing to release.
            m_closed.Release(*std::exchange(m_window, nullptr));
        }
    });
    window.show();
}

void ProjectsOpener::Refresh() {
    if (m_window != nullptr && m_model) {
        m_model->RefreshAsync();
    }
}

} // namespace halvorn::app
