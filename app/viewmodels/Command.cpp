/*
 * Runs a stored action on condition that its test allows it, and tells the caller whether it ran.
 */
#include "viewmodels/Command.h"

namespace halvorn::app {

Command::Command(Action action, Test canRun, QObject* parent)
    : QObject(parent), m_action(std::move(action)), m_canRun(std::move(canRun)) {}

bool Command::Run(const QVariant& argument) {
    if (!CanRun()) {
        return false;
    }
    m_action(argument);
    return true;
}

} // namespace halvorn::app
