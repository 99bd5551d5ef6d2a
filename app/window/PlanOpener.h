#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

class ReportPanel;
class TargetPlan;

// Opens a window for each plan asked for, standing over the main window at the interface scale of that moment;
// several may be open. A window keeps its plan until it is closed, and goes then. UI thread only.
class PlanOpener : public QObject {
    Q_OBJECT

public:
    using ScaleSource = std::function<double()>;

    PlanOpener(QQmlEngine& engine, ReportPanel& report, ScaleSource scale, QObject* parent = nullptr);
    ~PlanOpener() override;

    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // Opens the plan's window; none when it could not be made.
    QQuickWindow* Open(std::shared_ptr<TargetPlan> plan);
    // The windows open now, oldest first.
    std::vector<QQuickWindow*> Windows() const;

private:
    QQmlEngine& m_engine;
    ReportPanel& m_report;
    ScaleSource m_scale;
    QPointer<QQuickWindow> m_owner;
    std::vector<QPointer<QQuickWindow>> m_windows;
};

} // namespace halvorn::app
