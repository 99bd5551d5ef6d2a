#pragma once

#include "edit/StarStretchOptions.h"
#include "viewmodels/workflow/steps/StepEditorModel.h"

#include <optional>
#include <utility>

namespace halvorn::app {

// The star stretch step's editor: the seven values of the step's star stretch record. A value outside a slider's
// range (a settings file may hold any number) is kept as it is: the engine clamps each field when it runs.
class StarStretchStep final : public StepEditorModel {
    Q_OBJECT
    Q_PROPERTY(double StarBrightness READ StarBrightness WRITE SetStarBrightness NOTIFY ValuesChanged)
    Q_PROPERTY(double StarSaturation READ StarSaturation WRITE SetStarSaturation NOTIFY ValuesChanged)
    Q_PROPERTY(double StarTightness READ StarTightness WRITE SetStarTightness NOTIFY ValuesChanged)
    Q_PROPERTY(double StarColorKeep READ StarColorKeep WRITE SetStarColorKeep NOTIFY ValuesChanged)
    Q_PROPERTY(double StarCoreSoftness READ StarCoreSoftness WRITE SetStarCoreSoftness NOTIFY ValuesChanged)
    Q_PROPERTY(double StarStrength READ StarStrength WRITE SetStarStrength NOTIFY ValuesChanged)
    Q_PROPERTY(double StarHaloMagenta READ StarHaloMagenta WRITE SetStarHaloMagenta NOTIFY ValuesChanged)

public:
    // Starts at the recipes' star stretch.
    explicit StarStretchStep(QObject* parent = nullptr);

    // The step's record as stored.
    void Load(const StarStretchOptions& options);
    const StarStretchOptions& Options() const { return m_options; }
    // What a double-click goes back to: the step's record as the recipe made it (none: no default).
    void SetDefaults(std::optional<StarStretchOptions> defaults) { m_defaults = std::move(defaults); }
    // The default of "StarBrightness", "StarSaturation", "StarTightness", "StarColorKeep", "StarCoreSoftness",
    // "StarStrength", "StarHaloMagenta"; none for any other name.
    std::optional<double> DefaultOf(const QString& name) const override;

    double StarBrightness() const { return m_options.Brightness; }
    void SetStarBrightness(double value) { Set(&StarStretchOptions::Brightness, value); }
    double StarSaturation() const { return m_options.Saturation; }
    void SetStarSaturation(double value) { Set(&StarStretchOptions::Saturation, value); }
    double StarTightness() const { return m_options.Tightness; }
    void SetStarTightness(double value) { Set(&StarStretchOptions::Tightness, value); }
    double StarColorKeep() const { return m_options.ColorKeep; }
    void SetStarColorKeep(double value) { Set(&StarStretchOptions::ColorKeep, value); }
    double StarCoreSoftness() const { return m_options.CoreSoftness; }
    void SetStarCoreSoftness(double value) { Set(&StarStretchOptions::CoreSoftness, value); }
    double StarStrength() const { return m_options.Strength; }
    void SetStarStrength(double value) { Set(&StarStretchOptions::Strength, value); }
    double StarHaloMagenta() const { return m_options.HaloMagenta; }
    void SetStarHaloMagenta(double value) { Set(&StarStretchOptions::HaloMagenta, value); }

private:
    void Set(double StarStretchOptions::*field, double value);

    StarStretchOptions m_options;
    std::optional<StarStretchOptions> m_defaults;
};

} // namespace halvorn::app
