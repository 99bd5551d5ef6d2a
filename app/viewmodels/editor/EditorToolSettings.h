#pragma once

#include "viewmodels/common/ViewModelServices.h"

#include <QMetaObject>

#include <array>
#include <chrono>
#include <memory>

namespace halvorn::app {

class DenoiseSettings;
class SettingsSaver;
class SharpenSettings;

// The gradient removal's settings as they are kept.
struct GradientValues {
    static constexpr int MethodCount = 3;

    int MethodIndex = 0;
    bool Divide = false;
    bool Local = false;
    double Smoothing = 0.3;
    double Degree = 1;
    double Smoothness = 1;
};

// Keeps the editor's tool settings (sharpening, the unscreen choice, noise reduction, gradient removal) in the
// "Tools" record of the settings file: loads them once, held to the ranges the cards can set (sharpening strengths
// 0 to 1, halos -0.5 to 0.5, a blur size above 0; noise strengths 0 to 1, scale 1 to 100 px, 1 to 5 passes; a
// gradient method of the list and a degree of 1 to 4, 1 to 6 for the second fit), then saves them 700 ms after the
// last change, so a slider dragged through many values writes the file once. Loading saves nothing. A save still
// waiting when the editor closes is done then. UI thread only.
class EditorToolSettings {
public:
    static constexpr std::chrono::milliseconds SaveDelay{700};

    // Loads the stored values (nothing when none are stored) and starts watching both settings.
    EditorToolSettings(DenoiseSettings& denoise, SharpenSettings& sharpen, SettingsSaver& saver,
                       TimerFactory& timers);
    ~EditorToolSettings();
    EditorToolSettings(const EditorToolSettings&) = delete;
    EditorToolSettings& operator=(const EditorToolSettings&) = delete;

    // A change waits for its save.
    bool SavePending() const { return m_timer->IsActive(); }
    const GradientValues& Gradient() const { return m_gradient; }
    // The gradient card changed its values: saved with the rest after the delay.
    void SetGradient(const GradientValues& values);

private:
    void Load();
    void Save();
    void SaveLater();

    DenoiseSettings& m_denoise;
    SharpenSettings& m_sharpen;
    SettingsSaver& m_saver;
    GradientValues m_gradient;
    std::unique_ptr<UiTimer> m_timer;
    std::array<QMetaObject::Connection, 2> m_watches;
};

} // namespace halvorn::app
