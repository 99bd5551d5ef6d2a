#pragma once

#include "settings/AppSettings.h"
#include "viewmodels/ViewModelServices.h"

#include <memory>

namespace halvorn::app {

// Saves "app.json" at most once per turn of the event loop: a slider dragged through forty values writes the file
// once, with the same content as forty saves would leave. A save still waiting when the saver goes is done then.
class SettingsSaver {
public:
    SettingsSaver(AppSettings& settings, UiDispatcher& dispatcher);
    ~SettingsSaver();
    SettingsSaver(const SettingsSaver&) = delete;
    SettingsSaver& operator=(const SettingsSaver&) = delete;

    AppSettings& Settings() { return m_settings; }
    const AppSettings& Settings() const { return m_settings; }

    // The settings changed: save them once the current event is handled.
    void Request();

private:
    void SaveWaiting();

    AppSettings& m_settings;
    UiDispatcher& m_dispatcher;
    bool m_waiting = false;
    std::shared_ptr<SettingsSaver*> m_alive;
};

} // namespace halvorn::app
