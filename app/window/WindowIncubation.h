#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlIncubator>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

// Makes a window from a loaded component without holding the UI thread: the engine's incubation controller builds
// its objects a slice at a time between frames (all at once where the engine has none, as a bare test engine).
// Whatever the mode, the window comes through `made` from the event loop, never from inside the call that started
// the making: the caller owns it from then on, and it is not shown yet. A component that cannot be made gives
// nullptr there, its errors logged. Destroying the incubation before it has handed the window over deletes what
// was built so far, and `made` is never called. UI thread only.
class WindowIncubation : public QQmlIncubator {
public:
    using Made = std::function<void(QQuickWindow* window)>;

    // Starts the making at once; the component must have loaded.
    WindowIncubation(QQmlComponent& component, const QVariantMap& properties, Made made);
    // Runs then (when given) once the window's QML has loaded: at once when it has, else when the engine's loader
    // thread is done with it. The first call starts the load, into the component kept for later windows.
    static void WhenLoaded(std::unique_ptr<QQmlComponent>& component, QQmlEngine& engine, const char* url,
                           QObject& context, std::function<void()> then);
    // Starts making the window into `slot`, which holds the incubation until its hand-over and lets it go after
    // (from the event loop); resetting `slot` before drops the half-built window. `slot` must outlive the making.
    static void Into(std::unique_ptr<WindowIncubation>& slot, QQmlComponent& component, const QVariantMap& properties,
                     Made made);
    // Finishes what the engine still builds between frames (a list's delegates, a loader's item, a window): an
    // object left half made at the engine's end is a fault Qt warns of, and one dropped half made may stay counted
    // as being made. Bounded, so that a build that cannot end does not hold the program's end: by the processor time
    // the building takes of this thread, which a busy machine does not cut short as it does the time on the clock,
    // and by a longer time on the clock.
    static void FinishAll(QQmlEngine& engine);
    ~WindowIncubation();

    WindowIncubation(const WindowIncubation&) = delete;
    WindowIncubation& operator=(const WindowIncubation&) = delete;

protected:
    void setInitialState(QObject* object) override;
    void statusChanged(Status status) override;

private:
    void HandOver();

    QPointer<QObject> m_root; // the window from its first object on
    QPointer<QObject> m_made; // built and not yet handed over
    Made m_done;
    // Whether this object still exists when the hand-over's queued call runs.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace halvorn::app
