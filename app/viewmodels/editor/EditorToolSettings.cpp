/*
 * Carries the tool values between the saved record and the live settings objects, with the
 * gradient's values held here. Construction loads first and only then listens for changes; from
 * there each change restarts one timer, whose end writes the whole record and asks the saver to
 * store it. Destruction stops listening, then does a save that is still waiting.
 */
#include "viewmodels/editor/EditorToolSettings.h"

#include "settings/SavedTools.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/DenoiseSettings.h"
#include "viewmodels/editor/SharpenSettings.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr int FewestPasses = 1;
constexpr int MostPasses = 5;
constexpr double SmallestScalePx = 1;
constexpr double LargestScalePx = 100;
constexpr double MostHalos = 0.5;
// The method index whose degree may reach 6 instead of 4.
constexpr int SecondFitMethod = 2;
constexpr double MostDegree = 4;
constexpr double MostDegreeOfSecondFit = 6;

// A strength as the panel's sliders can set it; NaN stays NaN, as the settings hold it.
double Strength(double stored) {
    return std::isnan(stored) ? stored : std::clamp(stored, 0.0, 1.0);
}

// A sharpening value within its slider's range; a value that is no number takes the slider's start.
double Within(double stored, double lowest, double highest, double start) {
    // Only NaN takes the start value; an infinity is clamped to the nearer end, so positive
    // infinity in a range of 0 to 1 gives 1.
    return std::isnan(stored) ? start : std::clamp(stored, lowest, highest);
}

} // namespace

EditorToolSettings::EditorToolSettings(DenoiseSettings& denoise, SharpenSettings& sharpen, SettingsSaver& saver,
                                       TimerFactory& timers)
    : m_denoise(denoise), m_sharpen(sharpen), m_saver(saver), m_timer(timers.Make()) {
    // Comes before the connections, so that a Changed raised by the setters in Load starts no save
    // of what was just read.
    Load();
    // The lambda is connected without a context object, so Qt does not end the connection when
    // this object goes; the handle is kept for the destructor to do it.
    m_watches[0] = QObject::connect(&m_denoise, &DenoiseSettings::Changed, [this] { SaveLater(); });
    m_watches[1] = QObject::connect(&m_sharpen, &SharpenSettings::Changed, [this] { SaveLater(); });
}

EditorToolSettings::~EditorToolSettings() {
    // Disconnected before anything else: a later change would call into a destroyed object.
    for (const QMetaObject::Connection& watch : m_watches) {
        QObject::disconnect(watch);
    }
    // An active timer means a change not yet saved. With none waiting, closing writes nothing.
    if (m_timer->IsActive()) {
        m_timer->Stop();
        Save();
    }
}

void EditorToolSettings::SetGradient(const GradientValues& values) {
    m_gradient = values;
    SaveLater();
}

void EditorToolSettings::SaveLater() {
    // Starting again replaces the wait under way: changes at 0, 300 and 600 ms give one save, at
    // 1300 ms.
    m_timer->Start(SaveDelay, false, [this] { Save(); });
}

void EditorToolSettings::Load() {
    const std::optional<SavedTools>& stored = m_saver.Settings().Tools;
    // With no record, the settings objects and the gradient keep the values they were made with.
    if (!stored) {
        return;
    }
    const double start = SharpenSettings::DefaultStrength;
    m_sharpen.SetBlurStars(Within(stored->BlurStars, 0, 1, start));
    m_sharpen.SetBlurNonstellar(Within(stored->BlurNonstellar, 0, 1, start));
    // Halos go both ways around 0, so a NaN here falls back to 0 and not to the default strength.
    m_sharpen.SetBlurHalos(Within(stored->BlurHalos, -MostHalos, MostHalos, 0));
    m_sharpen.SetBlurAutoPsf(stored->BlurAutoPsf);
    // Zero, negative, NaN and infinite sizes all take the default; there is no upper limit here.
    m_sharpen.SetBlurPsf(stored->BlurPsf > 0 && std::isfinite(stored->BlurPsf) ? stored->BlurPsf
                                                                                : SharpenSettings::DefaultPsf);
    m_sharpen.SetBlurCorrectOnly(stored->BlurCorrectOnly);
    m_sharpen.SetStarUnscreen(stored->StarUnscreen);
    m_gradient.MethodIndex = std::clamp(stored->GradientMethod, 0, GradientValues::MethodCount - 1);
    m_gradient.Divide = stored->GradientDivide;
    m_gradient.Local = stored->GradientLocal;
    m_gradient.Smoothing = stored->GradientSmoothing;
    // The method must be set before this, as its clamped index picks the ceiling: a stored degree
    // of 5.5 stays 5.5 with method 2 and becomes 4 with method 1.
    m_gradient.Degree =
        Within(stored->GradientDegree, 1,
               m_gradient.MethodIndex == SecondFitMethod ? MostDegreeOfSecondFit : MostDegree, 1);
    m_gradient.Smoothness = stored->GradientSmoothness;
    // Handed over as one set of options. Passes are clamped as whole numbers, so 0 becomes 1 and 9
    // becomes 5, while a NaN strength or scale is passed on as NaN.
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
    // Starts from a fresh record, not the stored one, so a setting added to Load but not copied
    // here would lose its stored value at the next save.
    SavedTools tools;
    tools.BlurStars = m_sharpen.BlurStars();
    tools.BlurNonstellar = m_sharpen.BlurNonstellar();
    tools.BlurHalos = m_sharpen.BlurHalos();
    tools.BlurAutoPsf = m_sharpen.BlurAutoPsf();
    tools.BlurPsf = m_sharpen.BlurPsf();
    tools.BlurCorrectOnly = m_sharpen.BlurCorrectOnly();
    tools.StarUnscreen = m_sharpen.StarUnscreen();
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
    tools.GradientMethod = m_gradient.MethodIndex;
    tools.GradientDivide = m_gradient.Divide;
    tools.GradientLocal = m_gradient.Local;
    tools.GradientSmoothing = m_gradient.Smoothing;
    tools.GradientDegree = m_gradient.Degree;
    tools.GradientSmoothness = m_gradient.Smoothness;
    // The request carries no values, so the record has to be in the settings before it is made.
    m_saver.Settings().Tools = tools;
    m_saver.Request();
}

} // namespace halvorn::app
