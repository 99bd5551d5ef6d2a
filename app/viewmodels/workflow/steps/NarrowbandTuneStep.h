#pragma once

#include "colour/NarrowbandCombineOptions.h"
#include "viewmodels/workflow/steps/StepEditorModel.h"

#include <optional>
#include <utility>

namespace halvorn::app {

// The narrowband tuning step's editor: the line pictures' smoothing and gains and the colour smoothing of the
// step's record, and whether the step tunes SII too (its three SII rows show then; the HOO tuning leaves the SII
// fields as stored). A value outside a slider's range (a settings file may hold any number) is kept as it is: the
// engine clamps each field when it runs.
class NarrowbandTuneStep final : public StepEditorModel {
    Q_OBJECT
    Q_PROPERTY(double SmoothOiii READ SmoothOiii WRITE SetSmoothOiii NOTIFY ValuesChanged)
    Q_PROPERTY(double SmoothHa READ SmoothHa WRITE SetSmoothHa NOTIFY ValuesChanged)
    Q_PROPERTY(double SmoothSii READ SmoothSii WRITE SetSmoothSii NOTIFY ValuesChanged)
    Q_PROPERTY(double GainOiii READ GainOiii WRITE SetGainOiii NOTIFY ValuesChanged)
    Q_PROPERTY(double GainHa READ GainHa WRITE SetGainHa NOTIFY ValuesChanged)
    Q_PROPERTY(double GainSii READ GainSii WRITE SetGainSii NOTIFY ValuesChanged)
    Q_PROPERTY(double ChromaSmooth READ ChromaSmooth WRITE SetChromaSmooth NOTIFY ValuesChanged)
    Q_PROPERTY(bool IsShoSmooth READ IsShoSmooth NOTIFY ValuesChanged)

public:
    using StepEditorModel::StepEditorModel;

    // The step's record as stored, and whether the step tunes SII too.
    void Load(const NarrowbandCombineOptions& options, bool sho);
    const NarrowbandCombineOptions& Options() const { return m_options; }
    // What a double-click goes back to: the step's record as the recipe made it (none: no default).
    void SetDefaults(std::optional<NarrowbandCombineOptions> defaults) { m_defaults = std::move(defaults); }
    // The default of "SmoothOiii", "SmoothHa", "SmoothSii", "GainOiii", "GainHa", "GainSii", "ChromaSmooth"; none for
    // any other name.
    std::optional<double> DefaultOf(const QString& name) const override;

    double SmoothOiii() const { return m_options.SmoothOiii; }
    void SetSmoothOiii(double value) { Set(&NarrowbandCombineOptions::SmoothOiii, value); }
    double SmoothHa() const { return m_options.SmoothHa; }
    void SetSmoothHa(double value) { Set(&NarrowbandCombineOptions::SmoothHa, value); }
    double SmoothSii() const { return m_options.SmoothSii; }
    void SetSmoothSii(double value) { Set(&NarrowbandCombineOptions::SmoothSii, value); }
    double GainOiii() const { return m_options.GainOiii; }
    void SetGainOiii(double value) { Set(&NarrowbandCombineOptions::GainOiii, value); }
    double GainHa() const { return m_options.GainHa; }
    void SetGainHa(double value) { Set(&NarrowbandCombineOptions::GainHa, value); }
    double GainSii() const { return m_options.GainSii; }
    void SetGainSii(double value) { Set(&NarrowbandCombineOptions::GainSii, value); }
    double ChromaSmooth() const { return m_options.ChromaSmooth; }
    void SetChromaSmooth(double value) { Set(&NarrowbandCombineOptions::ChromaSmooth, value); }
    bool IsShoSmooth() const { return m_sho; }

private:
    void Set(double NarrowbandCombineOptions::*field, double value);

    NarrowbandCombineOptions m_options;
    std::optional<NarrowbandCombineOptions> m_defaults;
    bool m_sho = false;
};

} // namespace halvorn::app
