#pragma once

#include "decorations/SkyLook.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>
#include <string>

namespace halvorn::app {

// The colour of one layer of the sky annotations, as a row of the style panel shows it: the layer's label and its
// choices ("Default", the layer's own colour, then the named colours of SkyLook::Palette), each a {Name, Hex,
// Swatch} map whose swatch is the plain colour (the night map does not touch swatches). A stored colour selects
// the first named colour of that hex value, letter case ignored, so a layer's own default stored as a named
// colour stays that named colour; anything else selects "Default". UI thread only.
class SkyColourSetting final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Key READ Key CONSTANT)
    Q_PROPERTY(QString Label READ Label CONSTANT)
    Q_PROPERTY(QVariantList Choices READ Choices CONSTANT)
    Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY SelectedChanged)
    // The name of the chosen colour.
    Q_PROPERTY(QString Selected READ Selected NOTIFY SelectedChanged)
    Q_PROPERTY(bool IsCustom READ IsCustom NOTIFY SelectedChanged)

public:
    SkyColourSetting(SkyLook::Layer layer, const std::optional<std::string>& stored, QObject* parent = nullptr);

    // The choice a stored colour selects: 0 ("Default") unless a named colour has its hex value.
    static int IndexOf(const std::optional<std::string>& stored);

    const SkyLook::Layer& Layer() const { return m_layer; }
    QString Key() const { return QString::fromStdString(m_layer.Key); }
    QString Label() const { return QString::fromStdString(m_layer.Label); }
    QVariantList Choices() const;
    int SelectedIndex() const { return m_selected; }
    // Out-of-range indices are ignored.
    void SetSelectedIndex(int index);
    QString Selected() const;
    // A named colour is chosen, not "Default".
    bool IsCustom() const { return m_selected > 0; }
    // The six hex digits of the chosen colour.
    std::string SelectedHex() const;
    // Chooses "default" (any case), a named colour by its name, or by its hex value ("#" allowed); false when
    // nothing matches.
    bool Choose(const QString& nameOrHex);

signals:
    // The choice changed; raised before SelectedChanged, so the style is rebuilt before the row redraws.
    void Changed();
    void SelectedChanged();

private:
    SkyLook::Layer m_layer;
    int m_selected = 0;
};

} // namespace halvorn::app
