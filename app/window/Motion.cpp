/*
 * Looks for an engine's switch among its direct children and makes one if there is none, so create
 * and Of yield the same object.
 */
#include "window/Motion.h"

#include <QQmlEngine>

namespace halvorn::app {

Motion::Motion(QQmlEngine& engine) : QObject(&engine) {
    // QML reads it, the engine's object tree owns it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

void Motion::SetEnabled(bool on) {
    if (on != m_enabled) {
        m_enabled = on;
        emit EnabledChanged();
    }
}

Motion* Motion::create(QQmlEngine* engine, QJSEngine*) {
    return &Of(*engine);
}

Motion& Motion::Of(QQmlEngine& engine) {
    auto* motion = engine.findChild<Motion*>(QString(), Qt::FindDirectChildrenOnly);
    // The constructor parents the new object to the engine, where the next search finds it.
    return motion != nullptr ? *motion : *new Motion(engine);
}

} // namespace halvorn::app
