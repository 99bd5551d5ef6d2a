#pragma once

#include <QPointer>
#include <QQuickWindow>

#include <vector>

namespace halvorn::app {

// The windows an opener has closed and not deleted yet. A closed window is deleted from the event loop, never
// inside its own close; whatever is still waiting when this goes is deleted then. An opener goes before the QML
// engine, so no window outlives it: one that did would keep its lists' delegates and its loaders half built while
// the engine goes, and its late deletion would run against an engine that has gone. UI thread only.
class ClosedWindows {
public:
    ClosedWindows() = default;
    ~ClosedWindows();

    ClosedWindows(const ClosedWindows&) = delete;
    ClosedWindows& operator=(const ClosedWindows&) = delete;

    // Deletes the window from the event loop, or with this object at the latest.
    void Release(QQuickWindow& window);
    // Keeps the window until this object goes, unless it is deleted before (by whoever waits for its work to end).
    void Hold(QQuickWindow& window);
    // Deletes every window still waiting, now.
    void Clear();

private:
    std::vector<QPointer<QQuickWindow>> m_windows;
};

} // namespace halvorn::app
