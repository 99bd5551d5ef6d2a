#include "viewmodels/editor/EditorToolSettings.h"

#include "settings/SavedTools.h"
#include "viewmodels/SettingsSaver.h"
#include "viewmodels/editor/DenoiseSettings.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr int FewestPasses = 1;
constexpr int MostPasses = 5;
constexpr double SmallestScalePx = 1;
constexpr double LargestScalePx = 100;

// A strength as the panel's sliders can set it; NaN stays NaN, as the settings hold it.
double Strength(double stored) {
    return std::isnan(stored) ? stored : std::clamp(stored, 0.0, 1.0);
}

} // namespace

EditorToolSettings::EditorToolSettings(DenoiseSettings& denoise, SettingsSaver& saver, TimerFactory& timers)
    : m_denoise(denoise), m_saver(saver), m_timer(timers.Make()) {
    Load();
    m_watch = QObject::connect(&m_denoise, &DenoiseSettings::Changed, [this] {
        m_timer->Start(SaveDelay, false, [this] { Save(); });
    });
}

EditorToolSettings::~EditorToolSettings() {
    QObject::disconnect(m_watch);
    if (m_timer->IsActive()) {
        m_timer->Stop();
        Save();
    }
}

void EditorToolSettings::Load() {
    const std::optional<SavedTools>& stored = m_saver.Settings().Tools;
    if (!stored) {
        return;
    }
    m_denoise.Load(DenoiseOptions{.Strength = Strength(stored->DenoiseStrength),
                                  .Iterations = std::clamp(stored->DenoiseIterations, FewestPasses, MostPasses),
                                  .SeparateColor = stored->DenoiseSeparateColor,
                                  .SeparateFrequency = stored->DenoiseSeparateFrequency,
                                  .HfIntensity = Strength(stored->DenoiseHfIntensity),
                                  .HfColor = Strength(stored->DenoiseHfColor),
                                  .LfIntensity = Strength(stored->DenoiseLfIntensity),
                                  .LfColor = Strength(stored->DenoiseLfColor),
                                  .Scale = std::isnan(stored->DenoiseScale)
                                               ? stored->DenoiseScale
                                               : std::clamp(stored->DenoiseScale, SmallestScalePx, LargestScalePx)});
}

void EditorToolSettings::Save() {
    SavedTools tools = m_saver.Settings().Tools.value_or(SavedTools{});
    tools.DenoiseStrength = m_denoise.Strength();
    // The passes as a run takes them; the separations as the user chose them, whatever the panel shows.
    tools.DenoiseIterations = m_denoise.ToOptions().Iterations;
    tools.DenoiseSeparateColor = m_denoise.SeparateColor();
    tools.DenoiseSeparateFrequency = m_denoise.SeparateFrequency();
    tools.DenoiseHfIntensity = m_denoise.HfIntensity();
    tools.DenoiseHfColor = m_denoise.HfColor();
    tools.DenoiseLfIntensity = m_denoise.LfIntensity();
    tools.DenoiseLfColor = m_denoise.LfColor();
    tools.DenoiseScale = m_denoise.Scale();
    m_saver.Settings().Tools = tools;
    m_saver.Request();
}

} // namespace halvorn::app
