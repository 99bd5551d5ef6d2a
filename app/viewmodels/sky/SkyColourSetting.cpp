/*
 * Turns a stored hex value, a typed name or a row index into one selected colour of a layer, and
 * back into a name or hex. Choice 0 is the layer's default and choice n is palette entry n − 1, a
 * shift the lookups here share. After construction m_selected changes only in SetSelectedIndex,
 * which Choose also goes through, so both signals follow every change.
 */
#include "viewmodels/sky/SkyColourSetting.h"

#include <QColor>
#include <QVariantMap>

#include <utility>

namespace halvorn::app {

namespace {

// The hex must be one SkyLook::Parse accepts, since its result is dereferenced without a test.
QVariantMap Choice(const std::string& name, const std::string& hex) {
    return {{QStringLiteral("Name"), QString::fromStdString(name)},
            {QStringLiteral("Hex"), QString::fromStdString(hex)},
            {QStringLiteral("Swatch"), *SkyLook::Parse(QString::fromStdString(hex))}};
}

} // namespace

SkyColourSetting::SkyColourSetting(SkyLook::Layer layer, const std::optional<std::string>& stored, QObject* parent)
    : QObject(parent), m_layer(std::move(layer)), m_selected(IndexOf(stored)) {}

int SkyColourSetting::IndexOf(const std::optional<std::string>& stored) {
    if (!stored) {
        return 0;
    }
    const auto& palette = SkyLook::Palette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        if (QString::fromStdString(palette[i].Hex).compare(QString::fromStdString(*stored), Qt::CaseInsensitive) ==
            0) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

QVariantList SkyColourSetting::Choices() const {
    QVariantList choices{Choice("Default", m_layer.DefaultHex)};
    for (const SkyLook::NamedColour& colour : SkyLook::Palette()) {
        choices.push_back(Choice(colour.Name, colour.Hex));
    }
    return choices;
}

void SkyColourSetting::SetSelectedIndex(int index) {
    // The palette's size is itself a valid index, because "Default" takes 0: eight colours give 0
    // to 8. Choosing the current index again raises nothing.
    if (index < 0 || index > static_cast<int>(SkyLook::Palette().size()) || index == m_selected) {
        return;
    }
    m_selected = index;
    emit Changed();
    emit SelectedChanged();
}

QString SkyColourSetting::Selected() const {
    return m_selected == 0 ? QStringLiteral("Default")
                           : QString::fromStdString(SkyLook::Palette()[static_cast<std::size_t>(m_selected - 1)].Name);
}

std::string SkyColourSetting::SelectedHex() const {
    // The range kept by IndexOf and SetSelectedIndex is what makes this subtraction stay inside
    // the palette.
    return m_selected == 0 ? m_layer.DefaultHex : SkyLook::Palette()[static_cast<std::size_t>(m_selected - 1)].Hex;
}

bool SkyColourSetting::Choose(const QString& nameOrHex) {
    if (nameOrHex.compare(QStringLiteral("default"), Qt::CaseInsensitive) == 0) {
        SetSelectedIndex(0);
        return true;
    }
    const auto& palette = SkyLook::Palette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        if (nameOrHex.compare(QString::fromStdString(palette[i].Name), Qt::CaseInsensitive) == 0) {
            SetSelectedIndex(static_cast<int>(i) + 1);
            return true;
        }
    }
    // Trimmed first, so a leading space cannot hide the "#": " #a1b2c3" becomes "a1b2c3".
    QString hex = nameOrHex.trimmed();
    while (hex.startsWith(QLatin1Char('#'))) {
        hex.remove(0, 1);
    }
    const int index = IndexOf(hex.toStdString());
    // A value is always passed here, so 0 can only mean that no palette colour has this hex.
    if (index == 0) {
        return false;
    }
    SetSelectedIndex(index);
    return true;
}

} // namespace halvorn::app
