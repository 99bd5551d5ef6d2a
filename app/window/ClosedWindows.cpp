/*
 * Tracks closed windows through guarded pointers, so one deleted elsewhere reads as null; each
 * Hold first drops such entries.
 */
#include "window/ClosedWindows.h"

#include <algorithm>
#include <utility>

namespace halvorn::app {

ClosedWindows::~ClosedWindows() {
    Clear();
}

void ClosedWindows::Release(QQuickWindow& window) {
    Hold(window);
    window.deleteLater();
}

void ClosedWindows::Hold(QQuickWindow& window) {
    std::erase_if(m_windows, [](const QPointer<QQuickWindow>& gone) { return gone.isNull(); });
    if (std::find(m_windows.begin(), m_windows.end(), &window) == m_windows.end()) {
        m_windows.emplace_back(&window);
    }
}

void ClosedWindows::Clear() {
    // Deleting one window may close or delete another.
    for (const QPointer<QQuickWindow>& window : std::exchange(m_windows, {})) {
        // A window that went with an earlier one is null here, and deleting null does nothing.
        delete window.data();
    }
}

} // namespace halvorn::app
