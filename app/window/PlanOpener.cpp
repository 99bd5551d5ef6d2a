/*
 * Takes a plan from request to shown window. Open waits for the window's QML to be loaded, Build
 * starts making the window with its plan, report and scale, and Show ties the plan's life to the
 * window, places it and shows it. The plan is passed along as a shared pointer held by each
 * callback, so it outlives both waits.
 */
#include "window/PlanOpener.h"

#include "viewmodels/report/ReportPanel.h"
#include "viewmodels/report/planner/TargetPlan.h"
#include "window/ToolWindowPlacement.h"
#include "window/WindowIncubation.h"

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
    // Unfinished windows are dropped before the shown ones are deleted. An entry whose window has
    // already gone reads as null, and deleting null does nothing.
    m_building.clear();
    for (const QPointer<QQuickWindow>& window : m_windows) {
        delete window.data();
    }
}

void PlanOpener::Open(std::shared_ptr<TargetPlan> plan) {
    if (plan == nullptr) {
        return;
    }
    // Build dereferences m_component, so it must run from this callback, once the component is
    // there.
    WindowIncubation::WhenLoaded(m_component, m_engine, PlanWindowUrl, *this,
                                 [this, plan = std::move(plan)] { Build(plan); });
}

void PlanOpener::Build(std::shared_ptr<TargetPlan> plan) {
    // The plan is C++'s: the window's bindings only read it, and it goes once the window has gone.
    QQmlEngine::setObjectOwnership(plan.get(), QQmlEngine::CppOwnership);
    // The reference to this slot has to survive while other plans add and remove theirs; a list
    // keeps it valid where a vector could move it.
    std::unique_ptr<WindowIncubation>& slot = m_building.emplace_back();
    WindowIncubation::Into(slot, *m_component,
                           {{QStringLiteral("plan"), QVariant::fromValue(static_cast<QObject*>(plan.get()))},
                            {QStringLiteral("report"), QVariant::fromValue(static_cast<QObject*>(&m_report))},
                            {QStringLiteral("uiScale"), m_scale ? m_scale() : 1.0}},
                           [this, plan](QQuickWindow* window) {
                               // Its making has let go of its place.
                               m_building.remove(nullptr);
                               if (window == nullptr) {
                                   qWarning("The plan window could not be made: %s",
                                            qPrintable(m_component->errorString()));
                                   return;
                               }
                               Show(*window, plan);
                           });
}

void PlanOpener::Show(QQuickWindow& window, std::shared_ptr<TargetPlan> plan) {
    // The window holds its plan: the connection, and the plan it captures, go with the window.
    connect(&window, &QObject::destroyed, [plan] {});
    // Windows closed earlier leave null entries behind; they are cleared out here, each time
    // another window is added.
    std::erase_if(m_windows, [](const QPointer<QQuickWindow>& open) { return open.isNull(); });
    m_windows.emplace_back(&window);
    PlaceBesideOwner(window, m_owner);
    connect(&window, &QWindow::visibleChanged, &window, [window = &window](bool visible) {
        if (!visible) {
            // The window is still emitting its own signal here, so its deletion is left to the
            // event loop.
            window->deleteLater();
        }
    });
    window.show();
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
