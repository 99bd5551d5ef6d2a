#pragma once

#include "settings/AppSettings.h"
#include "viewmodels/common/ViewModelServices.h"

#include <memory>

namespace halvorn::app {

// Saves "app.json" at most once per turn of the event loop: a slider dragged through forty values writes the file
// once, with the same content as forty saves would leave. Given a pool, the file (written through its ".part" and
// synced to disk) is written there, from a copy of the record taken on the UI thread, so a save never holds up the
// window; the writes keep their order and the newest waiting copy is the one written. A save still waiting when
// the saver goes is done then.
class SettingsSaver {
public:
    SettingsSaver(AppSettings& settings, UiDispatcher& dispatcher, BackgroundPool* pool = nullptr);
    ~SettingsSaver();
    SettingsSaver(const SettingsSaver&) = delete;
    SettingsSaver& operator=(const SettingsSaver&) = delete;

    AppSettings& Settings() { return m_settings; }
    const AppSettings& Settings() const { return m_settings; }

    // The settings changed: save them once the current event is handled.
    void Request();
    // Saves what waits and returns once the file holds it (also a save on the pool).
    void Flush();
    // Saves the settings as they are now and returns once the file holds them. Every write of "app.json" goes
    // through the saver: a second writer would share its part file with the pool's write and could be undone by an
    // older copy the pool writes after it.
    void SaveNow();

    struct Writer;

private:
    void SaveWaiting();

    AppSettings& m_settings;
    UiDispatcher& m_dispatcher;
    BackgroundPool* m_pool;
    std::shared_ptr<Writer> m_writer;
    bool m_waiting = false;
    std::shared_ptr<SettingsSaver*> m_alive;
};

} // namespace halvorn::app
