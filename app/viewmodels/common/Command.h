#pragma once

#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

namespace halvorn::app {

// A user action the window binds to: Run with an optional argument, and CanRun with its change notification when
// the action has a test. A view model makes each command on first use and keeps it, so a binding always sees the
// same object.
class Command final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool CanRun READ CanRun NOTIFY CanRunChanged)

public:
    using Action = std::function<void(const QVariant&)>;
    using Test = std::function<bool()>;

    Command(Action action, Test canRun, QObject* parent);

    bool CanRun() const;

    // Runs the action when the test allows it; returns whether it ran.
    Q_INVOKABLE bool Run(const QVariant& argument = {});

    // The test's answer may have changed: announces it when it differs from the answer last read.
    void Reevaluate();

signals:
    void CanRunChanged();

private:
    Action m_action;
    Test m_canRun;
    // What a binding last read, so that a re-evaluation announces only real changes.
    mutable std::optional<bool> m_lastRead;
};

} // namespace halvorn::app
