#pragma once

#include "viewmodels/ViewModelServices.h"

#include <QMetaObject>

#include <memory>

namespace halvorn::app {

class DenoiseSettings;
class SettingsSaver;

// Keeps the editor's noise-reduction settings in the "Tools" record of the settings file: loads them once (held to
// the ranges the panel can set: strengths 0 to 1, scale 1 to 100 px, 1 to 5 passes), then saves them 700 ms after
// the last change, so a slider dragged through many values writes the file once. The record's other keys
// (sharpening, star removal, gradient removal) are kept as they are stored. A save still waiting when the editor
// closes is done then. UI thread only.
class EditorToolSettings {
public:
    static constexpr std::chrono::milliseconds SaveDelay{700};

    // Loads the stored values into `denoise` (nothing when none are stored; loading saves nothing) and starts
    // watching it.
    EditorToolSettings(DenoiseSettings& denoise, SettingsSaver& saver, TimerFactory& timers);
    ~EditorToolSettings();
    EditorToolSettings(const EditorToolSettings&) = delete;
    EditorToolSettings& operator=(const EditorToolSettings&) = delete;

    // A change waits for its save.
    bool SavePending() const { return m_timer->IsActive(); }

private:
    void Load();
    void Save();

    DenoiseSettings& m_denoise;
    SettingsSaver& m_saver;
    std::unique_ptr<UiTimer> m_timer;
    QMetaObject::Connection m_watch;
};

} // namespace halvorn::app
