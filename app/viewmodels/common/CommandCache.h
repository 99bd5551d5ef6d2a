#pragma once

#include "viewmodels/common/Command.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <string>

namespace halvorn::app {

// The commands of one view model, each made on its first request and kept (owned by the view model as parent).
// Their tests read the view model's state, so every change the view model announces asks them again: once per turn
// of the event loop, however many properties changed, and a command announces only an answer that changed.
class CommandCache {
public:
    explicit CommandCache(QObject& owner) : m_owner(owner) {}

    Command* Get(const std::string& name, Command::Action action, Command::Test canRun = {});

    // Asks every command's test again now.
    void ReevaluateAll();

private:
    void FollowOwnerChanges();

    QObject& m_owner;
    std::map<std::string, Command*> m_commands;
    QTimer* m_requery = nullptr;
};

} // namespace halvorn::app
