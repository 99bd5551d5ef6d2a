/*
 * Keeps the look of the sky overlay, meaning its font, text size, label background and layer
 * colours, in step with the settings. InitSkyStyle creates one colour setting per layer and
 * connects it to RebuildSkyLook, which the setters and ResetSkyStyle also end in. There the values
 * are read back through the getters, which replace what cannot be used, and become m_look. The
 * flag m_styleUpdating holds rebuilding back while several values change together.
 */
#include "viewmodels/sky/SkyPanel.h"

#include "settings/AppSettings.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/sky/SkyColourSetting.h"

#include <QCollator>
#include <QFontDatabase>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace halvorn::app {

namespace {

constexpr double DefaultLabelBackground = 0.6;

// A value the file holds as it is read: a number out of range is brought within it, one that is no number is the
// default.
double Within(double value, double low, double high, double fallback) {
    // An infinity also counts as no number here and gives the fallback, not the nearer end of the
    // range. With limits 0 and 1 and fallback 0.6, 1.4 gives 1 and NaN gives 0.6. The test has to
    // come first, because comparisons with NaN are false and clamp would let it through.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

const QStringList& SkyPanel::SkyFontChoices() const {
    // The families are listed on first use and kept, so later calls, including those SkyFont makes
    // for a stored name, do not query and sort them again.
    if (!m_fonts) {
        QStringList families = QFontDatabase::families();
        families.removeDuplicates();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::ranges::sort(families, [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        // Put in after the sorting, so the default stays first whatever its name.
        families.prepend(QString::fromLatin1(DefaultFont));
        m_fonts = std::move(families);
    }
    return *m_fonts;
}

QString SkyPanel::SkyFont() const {
    const QString stored = QString::fromStdString(m_needs.Settings.Settings().SkyFont);
    // A stored font that is not among the installed families falls back to the default, so
    // settings brought from another computer still give a usable name.
    return !stored.isEmpty() && SkyFontChoices().contains(stored) ? stored : QString::fromLatin1(DefaultFont);
}

void SkyPanel::SetSkyFont(const QString& font) {
    // The default is stored as an empty name, so the comparison below sees no change when the
    // default is chosen again.
    const std::string stored = font == QLatin1String(DefaultFont) ? std::string() : font.toStdString();
    AppSettings& settings = m_needs.Settings.Settings();
    if (settings.SkyFont == stored) {
        return;
    }
    settings.SkyFont = stored;
    RebuildSkyLook();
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
    RebuildSkyLook();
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
    RebuildSkyLook();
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
    // While the flag is up, a Changed signal from a colour returns at once from RebuildSkyLook, so
    // no look is built from a half-reset set. It must be down again before the final call, which
    // would otherwise do nothing.
    m_styleUpdating = true;
    AppSettings& settings = m_needs.Settings.Settings();
    settings.SkyFont.clear();
    settings.SkyTextScale = 1;
    settings.SkyLabelBackground = DefaultLabelBackground;
    for (SkyColourSetting* colour : m_colours) {
        colour->SetSelectedIndex(0);
    }
    m_styleUpdating = false;
    RebuildSkyLook();
}

QList<QObject*> SkyPanel::SkyColourSettings() const {
    return {m_colours.begin(), m_colours.end()};
}

void SkyPanel::InitSkyStyle() {
    // A rebuild during the loop would write back SkyColours with just the layers created so far,
    // losing the stored colours of the rest while they are still being read.
    m_styleUpdating = true;
    const AppSettings& settings = m_needs.Settings.Settings();
    for (const SkyLook::Layer& layer : SkyLook::Layers()) {
        const auto stored = settings.SkyColours.find(layer.Key);
        // The panel is the Qt parent and deletes the settings with itself. The list is not cleared
        // here, so a second call would add every layer again.
        auto* colour = new SkyColourSetting(
            layer, stored != settings.SkyColours.end() ? std::optional(stored->second) : std::nullopt, this);
        connect(colour, &SkyColourSetting::Changed, this, &SkyPanel::RebuildSkyLook);
        m_colours.push_back(colour);
    }
    m_styleUpdating = false;
    RebuildSkyLook();
}

void SkyPanel::RebuildSkyLook() {
    if (m_styleUpdating) {
        return;
    }
    std::map<std::string, std::string> colours;
    OrderedMap<std::string> stored;
    for (const SkyColourSetting* colour : m_colours) {
        // Layers without a custom colour are left out of both maps.
        if (colour->IsCustom()) {
            colours[colour->Layer().Key] = colour->SelectedHex();
            stored[colour->Layer().Key] = colour->SelectedHex();
        }
    }
    const QString font = SkyFont() == QLatin1String(DefaultFont) ? QString() : SkyFont();
    m_look = SkyLook::From(font, SkyTextScale(), colours, SkyLabelBackground(), m_needs.Night);
    // The record keeps what the panel shows: values read back within their ranges, a font that is not installed
    // as the default, and only the layers given a named colour.
    AppSettings& settings = m_needs.Settings.Settings();
    const double scale = SkyTextScale();
    const double background = SkyLabelBackground();
    const std::string fontName = font.toStdString();
    // The settings are rewritten only when they differ from what the getters gave. An opacity of
    // 1.4 in the settings reads as 1, so the record is brought to 1 and a save requested.
    if (settings.SkyFont != fontName || settings.SkyTextScale != scale || settings.SkyLabelBackground != background ||
        settings.SkyColours != stored) {
        settings.SkyFont = fontName;
        settings.SkyTextScale = scale;
        settings.SkyLabelBackground = background;
        settings.SkyColours = std::move(stored);
        // A dragged slider asks many times; the saver writes once per turn of the event loop.
        m_needs.Settings.Request();
    }
    emit StyleChanged();
}

} // namespace halvorn::app
