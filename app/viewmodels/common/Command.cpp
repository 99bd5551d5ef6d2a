/*
 * Pairs an action with an optional test and remembers the answer last given, against which later
 * changes are measured.
 */
#include "viewmodels/common/Command.h"

namespace halvorn::app {

Command::Command(Action action, Test canRun, QObject* parent)
    : QObject(parent), m_action(std::move(action)), m_canRun(std::move(canRun)) {}

bool Command::CanRun() const {
    m_lastRead = !m_canRun || m_canRun();
    return *m_lastRead;
}

void Command::Reevaluate() {
    if (!m_canRun || !m_lastRead) {
        return; // nothing has read an answer that could now be stale
    }
    // Copied first, because CanRun() overwrites m_lastRead with the new answer.
    const bool before = *m_lastRead;
    if (CanRun() != before) {
        emit CanRunChanged();
    }
}

bool Command::Run(const QVariant& argument) {
    if (!CanRun()) {
        return false;
    }
    m_action(argument);
    return true;
}

} // namespace halvorn::app
