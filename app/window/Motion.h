#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace halvorn::app {

// The one switch of every animation of a QML engine's windows (colour changes, the working pulse, fades), and the
// length of a colour change. Tests turn it off, so what they grab is the final look. QML reads it as the singleton
// Motion; one per engine, its child.
class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ Enabled WRITE SetEnabled NOTIFY EnabledChanged)
    Q_PROPERTY(int colourChange READ ColourChange CONSTANT)

public:
    explicit Motion(QQmlEngine& engine);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    // Milliseconds.
    static int ColourChange() { return 120; }

    // The engine's switch, made on first use.
    static Motion* create(QQmlEngine* engine, QJSEngine* script);
    static Motion& Of(QQmlEngine& engine);

signals:
    void EnabledChanged();

private:
    bool m_enabled = true;
};

} // namespace halvorn::app
