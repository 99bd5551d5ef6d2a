#include "window/ProjectsOpener.h"

#include "window/ToolWindowPlacement.h"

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
    // A window closed just before still waits for its deletion: it goes before the model its bindings read.
    delete m_closing.data();
    delete m_window.data();
}

bool ProjectsOpener::Open() {
    if (m_window != nullptr) {
        BringToolWindowToFront(*m_window);
        Refresh();
        return true;
    }
    if (!m_model) {
        m_model = std::make_unique<ProjectsViewModel>(m_services, m_needs);
    }
    QQmlComponent component(&m_engine, QUrl(QString::fromLatin1(ProjectsWindowUrl)));
    auto* window = qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(m_model.get()))},
         {QStringLiteral("uiScale"), m_scale ? m_scale() : 1.0}}));
    if (window == nullptr) {
        qWarning("The projects window could not be made: %s", qPrintable(component.errorString()));
        return false;
    }
    m_window = window;
    if (m_owner != nullptr) {
        window->setTransientParent(m_owner);
    }
    PlaceBesideOwner(*window, m_owner);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible && m_window != nullptr) {
            m_closing = std::exchange(m_window, nullptr);
            m_closing->deleteLater();
        }
    });
    window->show();
    m_model->RefreshAsync();
    return true;
}

void ProjectsOpener::Refresh() {
    if (m_window != nullptr && m_model) {
        m_model->RefreshAsync();
    }
}

} // namespace halvorn::app
