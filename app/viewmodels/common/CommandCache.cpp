#include "viewmodels/common/CommandCache.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace halvorn::app {

Command* CommandCache::Get(const std::string& name, Command::Action action, Command::Test canRun) {
    // Wired on first use rather than in the constructor: the owner is fully made by then, so its own properties
    // are the ones followed.
    if (m_requery == nullptr) {
        FollowOwnerChanges();
    }
    auto& command = m_commands[name];
    if (command == nullptr) {
        command = new Command(std::move(action), std::move(canRun), &m_owner);
    }
    return command;
}

void CommandCache::ReevaluateAll() {
    for (const auto& [name, command] : m_commands) {
        command->Reevaluate();
    }
}

void CommandCache::FollowOwnerChanges() {
    m_requery = new QTimer(&m_owner);
    m_requery->setSingleShot(true);
    m_requery->setInterval(0);
    QObject::connect(m_requery, &QTimer::timeout, m_requery, [this] { ReevaluateAll(); });

    const QMetaObject* meta = m_owner.metaObject();
    const QMetaMethod start = m_requery->metaObject()->method(m_requery->metaObject()->indexOfSlot("start()"));
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal()) {
            QObject::connect(&m_owner, property.notifySignal(), m_requery, start, Qt::UniqueConnection);
        }
    }
}

} // namespace halvorn::app
