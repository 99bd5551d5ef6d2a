#include "window/Theme.h"

#include "services/NightVision.h"

#include <QColor>
#include <QQmlEngine>

#include <array>
#include <utility>

namespace halvorn::app {

namespace {

// The palette's roles.
constexpr std::array<std::pair<const char*, const char*>, 11> NamedBrushes{{
    {"AppBgBrush", "#0B0E14"},
    {"PanelBgBrush", "#11151D"},
    {"PanelBorderBrush", "#222A36"},
    {"TextPrimaryBrush", "#E6EDF3"},
    {"TextMutedBrush", "#8B949E"},
    {"AccentBrush", "#7C5CBF"},
    {"AccentHoverBrush", "#8E6FD0"},
    {"GoodBrush", "#3FB950"},
    {"WarnBrush", "#E3B341"},
    {"BadBrush", "#F85149"},
    {"InfoBrush", "#4C8DFF"},
}};

// The colours named after their value that the windows use.
constexpr std::array ValueColours{
    "0A0D13", "0B0E14", "0C1017", "0E131B",   "07090D",   "141A23",   "151A23",   "1A2029", "1A212C", "1B212B",
    "1B2230", "1F2632", "222A36", "232B38",   "2A2140",   "2A3340",   "39424F",   "3A3350", "3CE63C", "5A6370",
    "5AAAD2", "6B7683", "7FB2D8", "8B949E",   "A9B4C0",   "AAB4C0",   "C0AEE8",   "D1383A", "E5484A", "E6EDF3",
    "F85149", "FF4040", "FFFFFF", "B0000000", "E6040609", "E60E131B", "F20E131B",
};

// The colours of the settings window, the confirm card and the kinds of button.
constexpr std::array KitColours{"11151D", "161C26", "1E2632", "232C42", "262B3A", "2E3A57", "3E4855", "3A1A1C",
                                "3A4452", "3B4A6B", "4A2024", "6B5520", "7A2E31", "7C5CBF", "7E8CA0", "9A3A3E",
                                "B9C6D4", "C9D3DD", "FF8A84", "5A4690", "1E2A3C", "151C27", "A48BE6", "667C5CBF",
                                "238636", "2EA043", "1B3A24"};

// The colours of the editor window: the readout's channel labels, the curve control, the cards that cannot run,
// the by-colour card's band dots.
constexpr std::array EditorColours{"F06A6A", "5FD06E", "6A9BF5", "0B0F14", "9AA6B4", "2E3A48", "AEB8C4", "0D1118",
                                   "171C25", "E5484A", "5AAAD2"};

// The colours of the main window's cards, the notices strip and the next-steps bar: the veil over the logo, the
// accent line's stops and the painted shadow.
constexpr std::array CardColours{"2C3644",   "8B96A3",   "16140F",   "3A3220",   "9FC2DC",
                                 "141A2A",   "2E3A55",   "5E8BD6",   "3FB950",   "000000",   "1A11151D",
                                 "4D11151D", "D911151D", "F211151D", "F711151D", "A0000000", "E3B341"};

// The colours of the night report: its cards and chips, the legend's swatches, the empty text.
constexpr std::array ReportColours{"11151D", "222A36", "1C2230", "6B7683", "8B949E", "9FC3E6", "737C5CBF"};
// The colours of the workflow graph: the chips, the lanes, the links and arrowheads, the kinds of step.
constexpr std::array GraphColours{"1C2431", "2A3A52", "C9D1D9", "5A6778", "4A5768", "6B7A8F",
                                  "343E4B", "44505E", "3A8FD6", "8E6FD0", "2FA89A"};

// The colours of the inspector, the summary and its banner: the star-size map's legend, the arcsecond size, the
// banner, the summary's time track.
constexpr std::array InspectorColours{"3A8FD6", "26313F", "8FA6BF", "1A1530", "3B2F66", "3A2A12"};

// The colours of the contact sheet's tiles.
constexpr std::array SheetColours{"CC0E131B"};

// The colours of the viewer's overlays: the build-up's crop marker (gold) and the shadows under it and under the
// split divider.
constexpr std::array OverlayColours{"FFD25A", "CC000000"};

// The track behind the inspector's comparison bars.
constexpr std::array ChartColours{"1A202A"};

} // namespace

Theme::Theme(const NightVision& night, QQmlEngine& engine) : QQmlPropertyMap(this, &engine) {
    for (const auto& [name, colour] : NamedBrushes) {
        insert(QString::fromLatin1(name), night.Map(NightVision::Parse(QString::fromLatin1(colour))));
    }
    const auto insertColours = [&](const auto& colours) {
        for (const char* value : colours) {
            const QString text = QString::fromLatin1(value);
            insert(QStringLiteral("C_") + text, night.Map(NightVision::Parse(QStringLiteral("#") + text)));
        }
    };
    insertColours(ValueColours);
    insertColours(KitColours);
    insertColours(EditorColours);
    insertColours(CardColours);
    insertColours(ReportColours);
    insertColours(GraphColours);
    insertColours(InspectorColours);
    insertColours(SheetColours);
    insertColours(OverlayColours);
    insertColours(ChartColours);
    // Pictures of the program's own (the logo) are not drawn at night.
    insert(QStringLiteral("Night"), night.Enabled());
    // QML reads the theme, the engine's object tree owns it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

Theme* Theme::create(QQmlEngine* engine, QJSEngine*) {
    return engine->findChild<Theme*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace halvorn::app
