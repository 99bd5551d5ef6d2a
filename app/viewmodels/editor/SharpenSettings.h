#pragma once

#include "process/BlurOptions.h"
#include "viewmodels/common/IDefaultValues.h"

#include <QObject>

#include <optional>
#include <utility>

namespace halvorn::app {

// The sharpening choices of the editor's sharpening card and the star-removal card's unscreen choice: how much the
// stars and the nebulosity are sharpened (the nebulosity's also the strength of the built-in deconvolution), the
// halos, the blur found from the stars or given in pixels, and correcting the stars only. Every change of a value
// raises Changed once, after its own notification. UI thread only.
class SharpenSettings : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(double BlurStars READ BlurStars WRITE SetBlurStars NOTIFY BlurStarsChanged)
    Q_PROPERTY(double BlurNonstellar READ BlurNonstellar WRITE SetBlurNonstellar NOTIFY BlurNonstellarChanged)
    Q_PROPERTY(double BlurHalos READ BlurHalos WRITE SetBlurHalos NOTIFY BlurHalosChanged)
    Q_PROPERTY(bool BlurAutoPsf READ BlurAutoPsf WRITE SetBlurAutoPsf NOTIFY BlurAutoPsfChanged)
    Q_PROPERTY(bool ManualPsf READ ManualPsf NOTIFY BlurAutoPsfChanged)
    Q_PROPERTY(double BlurPsf READ BlurPsf WRITE SetBlurPsf NOTIFY BlurPsfChanged)
    Q_PROPERTY(bool BlurCorrectOnly READ BlurCorrectOnly WRITE SetBlurCorrectOnly NOTIFY BlurCorrectOnlyChanged)
    Q_PROPERTY(bool StarUnscreen READ StarUnscreen WRITE SetStarUnscreen NOTIFY StarUnscreenChanged)

public:
    static constexpr double DefaultStrength = 0.5;
    static constexpr double DefaultPsf = 3.0;

    using QObject::QObject;

    // The defaults of BlurStars, BlurNonstellar, BlurHalos and BlurPsf (the size, else 3) from Defaults; none for any
    // other name, or without defaults.
    std::optional<double> DefaultOf(const QString& name) const override;
    // What a double-click goes back to: the sliders' starts (0.5, 0.5, 0, 3) unless the owner sets its own (the
    // workflow window sets a step's options as the recipe made them, or none while no such step is chosen).
    void SetDefaults(std::optional<BlurOptions> defaults) { m_defaults = std::move(defaults); }
    // The options BlurXTerminator runs with.
    BlurOptions ToOptions() const {
        return BlurOptions{.SharpenStars = m_blurStars,
                           .SharpenNonstellar = m_blurNonstellar,
                           .StarHalos = m_blurHalos,
                           .AutoPsf = m_blurAutoPsf,
                           .PsfDiameter = m_blurPsf,
                           .CorrectOnly = m_blurCorrectOnly};
    }

    double BlurStars() const { return m_blurStars; }
    void SetBlurStars(double value);
    double BlurNonstellar() const { return m_blurNonstellar; }
    void SetBlurNonstellar(double value);
    double BlurHalos() const { return m_blurHalos; }
    void SetBlurHalos(double value);
    bool BlurAutoPsf() const { return m_blurAutoPsf; }
    void SetBlurAutoPsf(bool value);
    bool ManualPsf() const { return !m_blurAutoPsf; }
    double BlurPsf() const { return m_blurPsf; }
    void SetBlurPsf(double value);
    bool BlurCorrectOnly() const { return m_blurCorrectOnly; }
    void SetBlurCorrectOnly(bool value);
    bool StarUnscreen() const { return m_starUnscreen; }
    void SetStarUnscreen(bool value);

signals:
    void BlurStarsChanged();
    void BlurNonstellarChanged();
    void BlurHalosChanged();
    void BlurAutoPsfChanged();
    void BlurPsfChanged();
    void BlurCorrectOnlyChanged();
    void StarUnscreenChanged();
    void Changed();

private:
    template <typename T> void Change(T& field, T value, void (SharpenSettings::*announce)());

    double m_blurStars = DefaultStrength;
    double m_blurNonstellar = DefaultStrength;
    double m_blurHalos = 0;
    bool m_blurAutoPsf = true;
    double m_blurPsf = DefaultPsf;
    bool m_blurCorrectOnly = false;
    bool m_starUnscreen = false;
    std::optional<BlurOptions> m_defaults = BlurOptions{};
};

} // namespace halvorn::app
