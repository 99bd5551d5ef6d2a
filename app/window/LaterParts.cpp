#include "window/LaterParts.h"

#include <QQuickWindow>

#include <algorithm>

namespace halvorn::app {

namespace {

constexpr const char* FirstFrameShown = "firstFrameShown";

// A LaterPart: a loader with the kit's part properties.
bool IsLaterPart(const QObject& object) {
    return object.inherits("QQuickLoader") && object.metaObject()->indexOfProperty("made") >= 0 &&
           object.metaObject()->indexOfProperty("due") >= 0;
}

} // namespace

void LaterParts::StartAfterFirstFrame(QQuickWindow& window) {
    // The signal may come from the render thread: the window is told on its own.
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&window] { window.setProperty(FirstFrameShown, true); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

bool LaterParts::AllMade(const QQuickWindow& window) {
    if (!window.property(FirstFrameShown).toBool()) {
        return false;
    }
    const QList<QObject*> objects = window.findChildren<QObject*>();
    return std::ranges::none_of(objects, [](const QObject* object) {
        return IsLaterPart(*object) && !object->property("made").toBool();
    });
}

} // namespace halvorn::app
