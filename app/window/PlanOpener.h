#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

class ReportPanel;
class TargetPlan;
class WindowIncubation;

// Opens a window for each plan asked for, built between frames and shown once built, standing over the main window
// at the interface scale of that moment; several may be open or being built. A window keeps its plan until it is
// closed, and goes then; windows still being built when the program ends are dropped. UI thread only.
class PlanOpener : public QObject {
    Q_OBJECT

public:
    using ScaleSource = std::function<double()>;

    PlanOpener(QQmlEngine& engine, ReportPanel& report, ScaleSource scale, QObject* parent = nullptr);
    ~PlanOpener() override;

    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // Starts building the plan's window, shown once built; nothing without a plan.
    void Open(std::shared_ptr<TargetPlan> plan);
    // The windows shown now, oldest first (not those being built).
    std::vector<QQuickWindow*> Windows() const;

private:
    void Build(std::shared_ptr<TargetPlan> plan);
    void Show(QQuickWindow& window, std::shared_ptr<TargetPlan> plan);

    QQmlEngine& m_engine;
    ReportPanel& m_report;
    ScaleSource m_scale;
    QPointer<QQuickWindow> m_owner;
    std::vector<QPointer<QQuickWindow>> m_windows;
    std::unique_ptr<QQmlComponent> m_component; // the window's QML, loaded off the UI thread and kept
    std::list<std::unique_ptr<WindowIncubation>> m_building; // a list: each making holds its own place
};

} // namespace halvorn::app
