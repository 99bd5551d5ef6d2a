#pragma once

#include "process/DenoiseOptions.h"
#include "viewmodels/common/IDefaultValues.h"

#include <QObject>
#include <QString>

namespace halvorn::app {

// The noise reduction's settings as its panel binds them: one overall strength, or strengths for brightness and
// colour noise and for fine and coarse noise, the scale between fine and coarse, and the passes. Full (all the
// controls, set by the tool found) and IsColour (set from the picture) only change what is shown and sent; every
// other change raises Changed, on which the owner keeps the settings. Turning on the first separation seeds the
// four detailed strengths with the overall one. UI thread only; no ranges enforced (the sliders and the loading
// keep them).
class DenoiseSettings final : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(bool Full READ Full WRITE SetFull NOTIFY FullChanged)
    Q_PROPERTY(bool IsColour READ IsColour WRITE SetIsColour NOTIFY IsColourChanged)
    Q_PROPERTY(double Strength READ Strength WRITE SetStrength NOTIFY StrengthChanged)
    Q_PROPERTY(double Iterations READ Iterations WRITE SetIterations NOTIFY IterationsChanged)
    Q_PROPERTY(bool SeparateColor READ SeparateColor WRITE SetSeparateColor NOTIFY SeparateColorChanged)
    Q_PROPERTY(bool SeparateFrequency READ SeparateFrequency WRITE SetSeparateFrequency NOTIFY SeparateFrequencyChanged)
    Q_PROPERTY(double HfIntensity READ HfIntensity WRITE SetHfIntensity NOTIFY HfIntensityChanged)
    Q_PROPERTY(double HfColor READ HfColor WRITE SetHfColor NOTIFY HfColorChanged)
    Q_PROPERTY(double LfIntensity READ LfIntensity WRITE SetLfIntensity NOTIFY LfIntensityChanged)
    Q_PROPERTY(double LfColor READ LfColor WRITE SetLfColor NOTIFY LfColorChanged)
    Q_PROPERTY(double Scale READ Scale WRITE SetScale NOTIFY ScaleChanged)
    // Which rows the panel shows and their labels, from the values above.
    Q_PROPERTY(bool Color READ Color NOTIFY RowsChanged)
    Q_PROPERTY(bool ShowColorSeparation READ ShowColorSeparation NOTIFY RowsChanged)
    Q_PROPERTY(bool ShowStrength READ ShowStrength NOTIFY RowsChanged)
    Q_PROPERTY(bool ShowHfIntensity READ ShowHfIntensity NOTIFY RowsChanged)
    Q_PROPERTY(bool ShowHfColor READ ShowHfColor NOTIFY RowsChanged)
    Q_PROPERTY(bool ShowLfIntensity READ ShowLfIntensity NOTIFY RowsChanged)
    Q_PROPERTY(bool ShowLfColor READ ShowLfColor NOTIFY RowsChanged)
    Q_PROPERTY(bool ShowScale READ ShowScale NOTIFY RowsChanged)
    Q_PROPERTY(QString HfIntensityLabel READ HfIntensityLabel NOTIFY RowsChanged)
    Q_PROPERTY(QString HfColorLabel READ HfColorLabel NOTIFY RowsChanged)
    Q_PROPERTY(QString LfIntensityLabel READ LfIntensityLabel NOTIFY RowsChanged)

public:
    // The panel's defaults (DenoiseOptions::PanelDefaults), shown in full for a colour picture.
    explicit DenoiseSettings(QObject* parent = nullptr);

    bool Full() const { return m_full; }
    bool IsColour() const { return m_isColour; }
    double Strength() const { return m_options.Strength; }
    double Iterations() const { return m_iterations; }
    bool SeparateColor() const { return m_options.SeparateColor; }
    bool SeparateFrequency() const { return m_options.SeparateFrequency; }
    double HfIntensity() const { return m_options.HfIntensity; }
    double HfColor() const { return m_options.HfColor; }
    double LfIntensity() const { return m_options.LfIntensity; }
    double LfColor() const { return m_options.LfColor; }
    double Scale() const { return m_options.Scale; }

    void SetFull(bool full);
    void SetIsColour(bool isColour);
    void SetStrength(double value);
    void SetIterations(double value);
    void SetSeparateColor(bool value);
    void SetSeparateFrequency(bool value);
    void SetHfIntensity(double value);
    void SetHfColor(double value);
    void SetLfIntensity(double value);
    void SetLfColor(double value);
    void SetScale(double value);

    bool Color() const { return m_full && m_isColour && m_options.SeparateColor; }
    bool ShowColorSeparation() const { return m_full && m_isColour; }
    bool ShowStrength() const { return !Color() && !(m_full && m_options.SeparateFrequency); }
    bool ShowHfIntensity() const { return Color() || (m_full && m_options.SeparateFrequency); }
    bool ShowHfColor() const { return Color(); }
    bool ShowLfIntensity() const { return m_full && m_options.SeparateFrequency; }
    bool ShowLfColor() const { return Color() && m_full && m_options.SeparateFrequency; }
    bool ShowScale() const { return m_full && m_options.SeparateFrequency; }
    QString HfIntensityLabel() const;
    QString HfColorLabel() const;
    QString LfIntensityLabel() const;

    // The values to run with: the separations as shown, the passes and the scale rounded to whole numbers (halves
    // to even; passes of 2^31 and above the largest int, NaN none).
    DenoiseOptions ToOptions() const;
    // Takes stored values without seeding and without raising Changed; each changed value is announced.
    void Load(const DenoiseOptions& options);

    // What a double-click goes back to: the panel's defaults unless the owner sets its own (the workflow window
    // sets the step's options as the recipe made them).
    const DenoiseOptions& Defaults() const { return m_defaults; }
    void SetDefaults(const DenoiseOptions& defaults) { m_defaults = defaults; }

    // The default of "Strength", "Iterations", "HfIntensity", "HfColor", "LfIntensity", "LfColor" or "Scale" from
    // Defaults; none for any other name.
    std::optional<double> DefaultOf(const QString& name) const override;

signals:
    // A value that matters for the result changed.
    void Changed();
    void FullChanged();
    void IsColourChanged();
    void StrengthChanged();
    void IterationsChanged();
    void SeparateColorChanged();
    void SeparateFrequencyChanged();
    void HfIntensityChanged();
    void HfColorChanged();
    void LfIntensityChanged();
    void LfColorChanged();
    void ScaleChanged();
    void RowsChanged();

private:
    // Stores a strength-like value; false when it was already held (NaN equal to NaN).
    bool Store(double& field, double value);
    // Raises Changed unless values are being loaded or seeded.
    void Touched();
    // Gives the four detailed strengths the overall strength, announcing each but raising no Changed.
    void Seed();

    DenoiseOptions m_options;
    DenoiseOptions m_defaults = DenoiseOptions::PanelDefaults();
    double m_iterations = 1; // kept as the panel's number; ToOptions rounds it
    bool m_full = true;
    bool m_isColour = true;
    bool m_loading = false;
};

} // namespace halvorn::app
