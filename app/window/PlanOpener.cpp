#include "window/PlanOpener.h"

#include "viewmodels/report/ReportPanel.h"
#include "viewmodels/report/planner/TargetPlan.h"
#include "window/ToolWindowPlacement.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>

namespace halvorn::app {
namespace {

constexpr auto PlanWindowUrl = "qrc:/Veldrin/qml/report/PlanWindow.qml";

} // namespace

PlanOpener::PlanOpener(QQmlEngine& engine, ReportPanel& report, ScaleSource scale, QObject* parent)
    : QObject(parent), m_engine(engine), m_report(report), m_scale(std::move(scale)) {}

PlanOpener::~PlanOpener() {
    for (const QPointer<QQuickWindow>& window : m_windows) {
        delete window.data();
    }
}

QQuickWindow* PlanOpener::Open(std::shared_ptr<TargetPlan> plan) {
    if (plan == nullptr) {
        return nullptr;
    }
    // The plan is C++'s: the window's bindings only read it, and it goes once the window has gone.
    QQmlEngine::setObjectOwnership(plan.get(), QQmlEngine::CppOwnership);
    QQmlComponent component(&m_engine, QUrl(QString::fromLatin1(PlanWindowUrl)));
    auto* window = qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
        {{QStringLiteral("plan"), QVariant::fromValue(static_cast<QObject*>(plan.get()))},
         {QStringLiteral("report"), QVariant::fromValue(static_cast<QObject*>(&m_report))},
         {QStringLiteral("uiScale"), m_scale ? m_scale() : 1.0}}));
    if (window == nullptr) {
        qWarning("The plan window could not be made: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    // The window holds its plan: the connection, and the plan it captures, go with the window.
    connect(window, &QObject::destroyed, [plan] {});
    std::erase_if(m_windows, [](const QPointer<QQuickWindow>& open) { return open.isNull(); });
    m_windows.emplace_back(window);
    PlaceBesideOwner(*window, m_owner);
    connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible) {
            window->deleteLater();
        }
    });
    window->show();
    return window;
}

std::vector<QQuickWindow*> PlanOpener::Windows() const {
    std::vector<QQuickWindow*> open;
    for (const QPointer<QQuickWindow>& window : m_windows) {
        if (!window.isNull()) {
            open.push_back(window.data());
        }
    }
    return open;
}

} // namespace halvorn::app
