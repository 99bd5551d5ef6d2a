#include "window/WorkflowOpener.h"

#include "services/MemoryTrim.h"
#include "window/ToolWindowPlacement.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <chrono>
#include <memory>
#include <utility>

namespace halvorn::app {
namespace {

constexpr auto WorkflowWindowUrl = "qrc:/Veldrin/qml/workflow/WorkflowWindow.qml";

} // namespace

WorkflowOpener::WorkflowOpener(QQmlEngine& engine, ViewModelServices services, StatusSink status, ScaleSource scale,
                               QObject* parent)
    : QObject(parent), m_engine(engine), m_services(services), m_status(std::move(status)),
      m_scale(std::move(scale)) {}

WorkflowOpener::~WorkflowOpener() {
    if (m_window != nullptr) {
        // The program is ending: the run is cancelled and the scratch folder goes with the model.
        if (m_model != nullptr) m_model->Dispose();
        delete m_window;
    }
}

bool WorkflowOpener::FrontIfOpen() {
    if (m_window == nullptr) {
        return false;
    }
    BringToolWindowToFront(*m_window);
    m_status(QStringLiteral("The workflow window is open: close it to open another target's."), false);
    return true;
}

bool WorkflowOpener::Open(WorkflowSetup setup) {
    if (FrontIfOpen()) {
        return false;
    }
    auto model = std::make_unique<WorkflowViewModel>(std::move(setup), m_services);
    QQmlComponent component(&m_engine, QUrl(QString::fromLatin1(WorkflowWindowUrl)));
    auto* window = qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(model.get()))},
         {QStringLiteral("uiScale"), m_scale ? m_scale() : 1.0}}));
    if (window == nullptr) {
        // The reasons went to the Qt message log; the model clears what it was given as it goes.
        qWarning("The workflow window could not be made: %s", qPrintable(component.errorString()));
        return false;
    }
    WorkflowViewModel* shown = model.release();
    // The model goes after the window whose bindings read it.
    connect(window, &QObject::destroyed, [shown] { delete shown; });
    m_window = window;
    m_model = shown;
    PlaceBesideOwner(*window, m_owner);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            OnClosed();
        }
    });
    window->show();
    emit WorkflowShown();
    return true;
}

void WorkflowOpener::OnClosed() {
    if (m_window == nullptr) {
        return;
    }
    QQuickWindow* window = m_window;
    if (m_model != nullptr) {
        m_model->Dispose();
    }
    m_window = nullptr;
    m_model = nullptr;
    window->deleteLater();
    MemoryTrim::Soon(nullptr, std::chrono::milliseconds(TrimDelayMs));
    emit WorkflowClosed();
}

} // namespace halvorn::app
