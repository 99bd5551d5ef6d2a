#include "window/ToolWindowPlacement.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace halvorn::app {

void PlaceBesideOwner(QQuickWindow& window, QQuickWindow* owner) {
    if (owner == nullptr) {
        return;
    }
    window.setTransientParent(owner);
    const QRect bounds = owner->geometry();
    window.setPosition(bounds.center() - QPoint(window.width() / 2, window.height() / 2));
}

void BringToolWindowToFront(QQuickWindow& window) {
    window.showNormal();
    // Headless runs have no stacking order to change (and say so on every raise).
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        window.raise();
    }
    window.requestActivate();
}

} // namespace halvorn::app
