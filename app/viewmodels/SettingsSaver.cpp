/*
 * Merges requests to save into one posted job, with m_waiting marking that a save is due.
 */
#include "viewmodels/SettingsSaver.h"

namespace halvorn::app {

SettingsSaver::SettingsSaver(AppSettings& settings, UiDispatcher& dispatcher)
    : m_settings(settings), m_dispatcher(dispatcher), m_alive(std::make_shared<SettingsSaver*>(this)) {}

SettingsSaver::~SettingsSaver() {
    SaveWaiting();
}

void SettingsSaver::Request() {
    if (m_waiting) {
        return;
    }
    m_waiting = true;
    // The weak pointer turns the job into a no-op once the saver is gone, whose destructor has
    // already saved.
    m_dispatcher.Post([alive = std::weak_ptr<SettingsSaver*>(m_alive)] {
        if (const auto self = alive.lock()) {
            (*self)->SaveWaiting();
        }
    });
}

void SettingsSaver::SaveWaiting() {
    if (!m_waiting) {
        return;
    }
    m_waiting = false;
    m_settings.Save();
}

} // namespace halvorn::app
