#pragma once

#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace halvorn::app {

class NightVision;

// Every colour the windows draw with, by name: "C_RRGGBB" and "C_AARRGGBB" (alpha first) after their value, and the
// palette's roles ("AppBgBrush", "AccentBrush", "GoodBrush" ...), and "Night" (whether night vision is on). Built once per QML engine, each colour passed
// through night vision, so a night run is red from the first frame. QML reads it as the singleton Theme.
class Theme : public QQmlPropertyMap {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The theme of an engine becomes its child; the engine's QML then finds it.
    Theme(const NightVision& night, QQmlEngine& engine);

    static Theme* create(QQmlEngine* engine, QJSEngine* script);
};

} // namespace halvorn::app
