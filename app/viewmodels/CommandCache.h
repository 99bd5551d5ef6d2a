#pragma once

#include "viewmodels/Command.h"

#include <QObject>

#include <map>
#include <string>

namespace halvorn::app {

// The commands of one view model, each made on its first request and kept (owned by the view model as parent).
class CommandCache {
public:
    explicit CommandCache(QObject& owner) : m_owner(owner) {}

    Command* Get(const std::string& name, Command::Action action, Command::Test canRun = {}) {
        auto& command = m_commands[name];
        if (command == nullptr) {
            command = new Command(std::move(action), std::move(canRun), &m_owner);
        }
        return command;
    }

private:
    QObject& m_owner;
    std::map<std::string, Command*> m_commands;
};

} // namespace halvorn::app
