#pragma once

#include "colour/HaBlendOptions.h"
#include "viewmodels/workflow/steps/StepEditorModel.h"

#include <optional>
#include <utility>

namespace halvorn::app {

// The narrowband blend step's editor: the Ha (and OIII) blend record of the step, seven sliders, and whether the
// step also takes an OIII picture (its OIII row shows then). A value outside a slider's range (a settings file may
// hold any number) is kept as it is: the engine clamps each field when it runs.
class BlendStep final : public StepEditorModel {
    Q_OBJECT
    Q_PROPERTY(double BlendRed READ BlendRed WRITE SetBlendRed NOTIFY ValuesChanged)
    Q_PROPERTY(double BlendLuminance READ BlendLuminance WRITE SetBlendLuminance NOTIFY ValuesChanged)
    Q_PROPERTY(double BlendThreshold READ BlendThreshold WRITE SetBlendThreshold NOTIFY ValuesChanged)
    Q_PROPERTY(double BlendContinuum READ BlendContinuum WRITE SetBlendContinuum NOTIFY ValuesChanged)
    Q_PROPERTY(double BlendBalmer READ BlendBalmer WRITE SetBlendBalmer NOTIFY ValuesChanged)
    Q_PROPERTY(double BlendSmoothing READ BlendSmoothing WRITE SetBlendSmoothing NOTIFY ValuesChanged)
    Q_PROPERTY(double BlendOiii READ BlendOiii WRITE SetBlendOiii NOTIFY ValuesChanged)
    Q_PROPERTY(bool BlendHasOiii READ BlendHasOiii NOTIFY ValuesChanged)

public:
    using StepEditorModel::StepEditorModel;

    // The step's record as stored, and whether the step takes an OIII picture.
    void Load(const HaBlendOptions& options, bool hasOiii);
    const HaBlendOptions& Options() const { return m_options; }
    // What a double-click goes back to: the step's record as the recipe made it (none: no default).
    void SetDefaults(std::optional<HaBlendOptions> defaults) { m_defaults = std::move(defaults); }
    // The default of "BlendRed", "BlendLuminance", "BlendThreshold", "BlendContinuum", "BlendBalmer",
    // "BlendSmoothing", "BlendOiii"; none for any other name.
    std::optional<double> DefaultOf(const QString& name) const override;

    double BlendRed() const { return m_options.RedAmount; }
    void SetBlendRed(double value) { Set(&HaBlendOptions::RedAmount, value); }
    double BlendLuminance() const { return m_options.LuminanceAmount; }
    void SetBlendLuminance(double value) { Set(&HaBlendOptions::LuminanceAmount, value); }
    double BlendThreshold() const { return m_options.Threshold; }
    void SetBlendThreshold(double value) { Set(&HaBlendOptions::Threshold, value); }
    double BlendContinuum() const { return m_options.ContinuumScale; }
    void SetBlendContinuum(double value) { Set(&HaBlendOptions::ContinuumScale, value); }
    double BlendBalmer() const { return m_options.BalmerBlue; }
    void SetBlendBalmer(double value) { Set(&HaBlendOptions::BalmerBlue, value); }
    double BlendSmoothing() const { return m_options.Smoothing; }
    void SetBlendSmoothing(double value) { Set(&HaBlendOptions::Smoothing, value); }
    double BlendOiii() const { return m_options.OiiiAmount; }
    void SetBlendOiii(double value) { Set(&HaBlendOptions::OiiiAmount, value); }
    bool BlendHasOiii() const { return m_hasOiii; }

private:
    void Set(double HaBlendOptions::*field, double value);

    HaBlendOptions m_options;
    std::optional<HaBlendOptions> m_defaults;
    bool m_hasOiii = false;
};

} // namespace halvorn::app
