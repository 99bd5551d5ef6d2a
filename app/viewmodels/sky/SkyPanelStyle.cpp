#include "viewmodels/sky/SkyPanel.h"

#include "settings/AppSettings.h"
#include "viewmodels/SettingsSaver.h"

#include <QCollator>
#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace halvorn::app {

namespace {

constexpr double DefaultLabelBackground = 0.6;

// A value the file holds as it is read: a number out of range is brought within it, one that is no number is the
// default.
double Within(double value, double low, double high, double fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

const QStringList& SkyPanel::SkyFontChoices() const {
    if (!m_fonts) {
        QStringList families = QFontDatabase::families();
        families.removeDuplicates();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::ranges::sort(families, [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        families.prepend(QString::fromLatin1(DefaultFont));
        m_fonts = std::move(families);
    }
    return *m_fonts;
}

QString SkyPanel::SkyFont() const {
    const QString stored = QString::fromStdString(m_needs.Settings.Settings().SkyFont);
    return !stored.isEmpty() && SkyFontChoices().contains(stored) ? stored : QString::fromLatin1(DefaultFont);
}

void SkyPanel::SetSkyFont(const QString& font) {
    const std::string stored = font == QLatin1String(DefaultFont) ? std::string() : font.toStdString();
    AppSettings& settings = m_needs.Settings.Settings();
    if (settings.SkyFont == stored) {
        return;
    }
    settings.SkyFont = stored;
    m_needs.Settings.Request();
    emit StyleChanged();
}

double SkyPanel::SkyTextScale() const {
    return Within(m_needs.Settings.Settings().SkyTextScale, MinTextScale, MaxTextScale, 1);
}

void SkyPanel::SetSkyTextScale(double scale) {
    const double kept = Within(scale, MinTextScale, MaxTextScale, 1);
    AppSettings& settings = m_needs.Settings.Settings();
    if (settings.SkyTextScale == kept) {
        return;
    }
    settings.SkyTextScale = kept;
    // A dragged slider asks many times; the saver writes once per turn of the event loop.
    m_needs.Settings.Request();
    emit StyleChanged();
}

double SkyPanel::SkyLabelBackground() const {
    return Within(m_needs.Settings.Settings().SkyLabelBackground, 0, 1, DefaultLabelBackground);
}

void SkyPanel::SetSkyLabelBackground(double opacity) {
    const double kept = Within(opacity, 0, 1, DefaultLabelBackground);
    AppSettings& settings = m_needs.Settings.Settings();
    if (settings.SkyLabelBackground == kept) {
        return;
    }
    settings.SkyLabelBackground = kept;
    m_needs.Settings.Request();
    emit StyleChanged();
}

void SkyPanel::SetSkyStyleOpen(bool open) {
    if (open == m_styleOpen) {
        return;
    }
    m_styleOpen = open;
    emit SkyStyleOpenChanged();
}

Command* SkyPanel::ToggleSkyStyleCommand() {
    return m_commands.Get("ToggleSkyStyle", [this](const QVariant&) { SetSkyStyleOpen(!m_styleOpen); });
}

void SkyPanel::ResetSkyStyle() {
    AppSettings& settings = m_needs.Settings.Settings();
    settings.SkyFont.clear();
    settings.SkyTextScale = 1;
    settings.SkyLabelBackground = DefaultLabelBackground;
    settings.SkyColours = {};
    m_needs.Settings.Request();
    emit StyleChanged();
}

} // namespace halvorn::app
