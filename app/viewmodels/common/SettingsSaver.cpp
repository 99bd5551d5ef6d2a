#include "viewmodels/common/SettingsSaver.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace halvorn::app {

// The copies waiting to be written and whether a writer is at work; shared with the pool's job, which may run
// after the saver is gone.
struct SettingsSaver::Writer {
    std::mutex Lock;
    std::condition_variable Idle;
    std::optional<AppSettings> Waiting;
    bool Queued = false;
    bool Writing = false;

    // Writes the waiting copies until none waits. Called from the pool, it leaves them to a writer at work; called
    // to finish, it waits for that writer first.
    void Write(bool finish) {
        std::unique_lock lock(Lock);
        if (!finish) {
            Queued = false;
            if (Writing) {
                return;
            }
        }
        Idle.wait(lock, [this] { return !Writing; });
        Writing = true;
        while (Waiting) {
            const AppSettings next = std::move(*Waiting);
            Waiting.reset();
            lock.unlock();
            next.Save();
            lock.lock();
        }
        Writing = false;
        Idle.notify_all();
    }
};

SettingsSaver::SettingsSaver(AppSettings& settings, UiDispatcher& dispatcher, BackgroundPool* pool)
    : m_settings(settings), m_dispatcher(dispatcher), m_pool(pool), m_writer(std::make_shared<Writer>()),
      m_alive(std::make_shared<SettingsSaver*>(this)) {}

SettingsSaver::~SettingsSaver() {
    Flush();
}

void SettingsSaver::Request() {
    if (m_waiting) {
        return;
    }
    m_waiting = true;
    m_dispatcher.Post([alive = std::weak_ptr<SettingsSaver*>(m_alive)] {
        if (const auto self = alive.lock()) {
            (*self)->SaveWaiting();
        }
    });
}

void SettingsSaver::Flush() {
    SaveWaiting();
    m_writer->Write(true);
}

void SettingsSaver::SaveNow() {
    m_waiting = true;
    Flush();
}

void SettingsSaver::SaveWaiting() {
    if (!m_waiting) {
        return;
    }
    m_waiting = false;
    if (m_pool == nullptr) {
        m_settings.Save();
        return;
    }
    const std::scoped_lock lock(m_writer->Lock);
    m_writer->Waiting.emplace(m_settings);
    if (!m_writer->Queued) {
        m_writer->Queued = true;
        m_pool->RunShort([writer = m_writer] { writer->Write(false); });
    }
}

} // namespace halvorn::app
