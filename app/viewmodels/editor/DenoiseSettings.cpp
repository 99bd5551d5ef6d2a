/*
 * Holds the panel's values and answers a changed one with a general Changed and the value's own
 * signal. Load and Seed reuse the setters while m_loading is up, which mutes Changed but still
 * tells the panel about each changed value. Rows, labels and ToOptions are worked out from the
 * same fields on each call, so the separations that run are those the panel shows. The iterations
 * live apart in m_iterations as a double and become whole passes only in ToOptions.
 */
#include "viewmodels/editor/DenoiseSettings.h"

#include "common/RoundHalfEven.h"
#include "viewmodels/common/ScopedFlag.h"

#include <cmath>
#include <limits>

namespace halvorn::app {
namespace {

std::int32_t PassesOf(double iterations) {
    if (std::isnan(iterations)) {
        return 0;
    }
    const double rounded = RoundHalfEven(iterations);
    // The limits are tested after rounding, because 2147483647.5 rounds up to 2^31, which the type
    // cannot hold and whose cast would be undefined.
    if (rounded >= 2147483648.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

bool SameNumber(double a, double b) {
    // NaN is unequal to itself, so a plain comparison would announce a held NaN as a change on
    // every call.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

DenoiseSettings::DenoiseSettings(QObject* parent) : QObject(parent), m_options(DenoiseOptions::PanelDefaults()) {
    m_iterations = m_options.Iterations;
}

QString DenoiseSettings::HfIntensityLabel() const {
    if (Color() && m_full && m_options.SeparateFrequency) return QStringLiteral("HF intensity");
    if (Color()) return QStringLiteral("Intensity");
    return QStringLiteral("HF");
}

QString DenoiseSettings::HfColorLabel() const {
    return m_full && m_options.SeparateFrequency ? QStringLiteral("HF color") : QStringLiteral("Color");
}

QString DenoiseSettings::LfIntensityLabel() const {
    return Color() ? QStringLiteral("LF intensity") : QStringLiteral("LF");
}

bool DenoiseSettings::Store(double& field, double value) {
    if (SameNumber(field, value)) {
        return false;
    }
    field = value;
    return true;
}

void DenoiseSettings::Touched() {
    if (!m_loading) {
        emit Changed();
    }
}

void DenoiseSettings::Seed() {
    // During Load the stored detailed strengths must stay, so switching a separation on there
    // copies nothing.
    if (m_loading) {
        return;
    }
    // The flag is up only until Seed returns, so the caller's Touched raises one Changed for the
    // switch and the four strengths together.
    const ScopedFlag seeding(m_loading);
    const double strength = m_options.Strength;
    SetLfColor(strength);
    SetLfIntensity(strength);
    SetHfColor(strength);
    SetHfIntensity(strength);
}

void DenoiseSettings::SetFull(bool full) {
    if (m_full == full) return;
    // The separations stay stored, so they show again when the panel is back to full.
    m_full = full;
    emit FullChanged();
    emit RowsChanged();
}

void DenoiseSettings::SetIsColour(bool isColour) {
    if (m_isColour == isColour) return;
    m_isColour = isColour;
    emit IsColourChanged();
    emit RowsChanged();
}

void DenoiseSettings::SetStrength(double value) {
    if (!Store(m_options.Strength, value)) return;
    // The value is stored before either signal, and Changed goes out before the value's own
    // signal; the other value setters keep this order.
    Touched();
    emit StrengthChanged();
}

void DenoiseSettings::SetIterations(double value) {
    if (!Store(m_iterations, value)) return;
    Touched();
    emit IterationsChanged();
}

void DenoiseSettings::SetSeparateColor(bool value) {
    if (m_options.SeparateColor == value) return;
    m_options.SeparateColor = value;
    // Only the first separation seeds. With both off and a strength of 0.6 all four become 0.6;
    // switching the second one on later keeps what has been set since.
    if (value && !m_options.SeparateFrequency) {
        Seed();
    }
    Touched();
    emit SeparateColorChanged();
    emit RowsChanged();
}

void DenoiseSettings::SetSeparateFrequency(bool value) {
    if (m_options.SeparateFrequency == value) return;
    m_options.SeparateFrequency = value;
    if (value && !m_options.SeparateColor) {
        Seed();
    }
    Touched();
    emit SeparateFrequencyChanged();
    emit RowsChanged();
}

void DenoiseSettings::SetHfIntensity(double value) {
    if (!Store(m_options.HfIntensity, value)) return;
    Touched();
    emit HfIntensityChanged();
}

void DenoiseSettings::SetHfColor(double value) {
    if (!Store(m_options.HfColor, value)) return;
    Touched();
    emit HfColorChanged();
}

void DenoiseSettings::SetLfIntensity(double value) {
    if (!Store(m_options.LfIntensity, value)) return;
    Touched();
    emit LfIntensityChanged();
}

void DenoiseSettings::SetLfColor(double value) {
    if (!Store(m_options.LfColor, value)) return;
    Touched();
    emit LfColorChanged();
}

void DenoiseSettings::SetScale(double value) {
    if (!Store(m_options.Scale, value)) return;
    Touched();
    emit ScaleChanged();
}

DenoiseOptions DenoiseSettings::ToOptions() const {
    // A separation hidden because the panel is not full goes out as off though it stays stored,
    // and a scale of 2.5 goes out as 2.
    return DenoiseOptions{.Strength = m_options.Strength,
                          .Iterations = PassesOf(m_iterations),
                          .SeparateColor = Color(),
                          .SeparateFrequency = m_full && m_options.SeparateFrequency,
                          .HfIntensity = m_options.HfIntensity,
                          .HfColor = m_options.HfColor,
                          .LfIntensity = m_options.LfIntensity,
                          .LfColor = m_options.LfColor,
                          .Scale = RoundHalfEven(m_options.Scale)};
}

void DenoiseSettings::Load(const DenoiseOptions& options) {
    // Held for the whole load, so the separations set at the end do not seed over the strengths
    // stored before them.
    const ScopedFlag loading(m_loading);
    SetStrength(options.Strength);
    SetIterations(options.Iterations);
    SetHfIntensity(options.HfIntensity);
    SetHfColor(options.HfColor);
    SetLfIntensity(options.LfIntensity);
    SetLfColor(options.LfColor);
    SetScale(options.Scale);
    SetSeparateColor(options.SeparateColor);
    SetSeparateFrequency(options.SeparateFrequency);
}

std::optional<double> DenoiseSettings::DefaultOf(const QString& name) const {
    const DenoiseOptions& defaults = m_defaults;
    // Names are matched as text, so a renamed or added setting has no default until this list
    // follows.
    if (name == QLatin1String("Strength")) return defaults.Strength;
    if (name == QLatin1String("Iterations")) return defaults.Iterations;
    if (name == QLatin1String("HfIntensity")) return defaults.HfIntensity;
    if (name == QLatin1String("HfColor")) return defaults.HfColor;
    if (name == QLatin1String("LfIntensity")) return defaults.LfIntensity;
    if (name == QLatin1String("LfColor")) return defaults.LfColor;
    if (name == QLatin1String("Scale")) return defaults.Scale;
    return std::nullopt;
}

} // namespace halvorn::app
