/*
 * Builds the set of fonts, colours and pens for drawing the sky's labels and lines. From reads the
 * user's choices, falls back to the defaults in Layers() where a colour is absent or doesn't
 * parse, and limits the numbers to their ranges. Each colour gets its alpha first and then passes
 * through the NightVision mapping, so whoever draws uses the fields as they are. The result is
 * shared as const, so a changed setting means building a new look.
 */
#include "decorations/SkyLook.h"

#include "services/NightVision.h"

#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace halvorn::app {

namespace {

constexpr int LinesAlpha = 199;
constexpr int DetectedAlpha = 217;
constexpr int GlowAlpha = 41;
constexpr int OutlineAlpha = 208;
constexpr double OutlineWidth = 2.6;
constexpr double MinTextScale = 0.5;
constexpr double MaxTextScale = 3.0;
constexpr int MediumWeight = 500;
const QColor DefaultGlow(0x96, 0xAA, 0xFF);
const QColor Night(0x07, 0x09, 0x0D);

QColor WithAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

// Only for the constants in this code: the parse result is used unchecked, so the text must be six
// hex digits.
QColor Hex(const char* hex, int alpha = 255) {
    return WithAlpha(*SkyLook::Parse(QString::fromLatin1(hex)), alpha);
}

// The first source that gives a name wins: the chosen font, the fallback list, then the
// application's own font. The last is asked for only when an application object exists; without
// one, QFont's default family stays.
QFont Face(const QString& font, const QString& fallback, bool italic) {
    QFont face;
    if (!font.trimmed().isEmpty()) {
        face.setFamily(font);
    } else if (!fallback.isEmpty()) {
        // Qt tries the families in this order, so the separator must match the one in the fallback
        // text exactly.
        face.setFamilies(fallback.split(QStringLiteral(", ")));
    } else if (QGuiApplication::instance() != nullptr) {
        face.setFamily(QGuiApplication::font().family());
    }
    face.setItalic(italic);
    face.setWeight(static_cast<QFont::Weight>(MediumWeight));
    face.setStretch(QFont::Unstretched);
    return face;
}

} // namespace

std::string SkyLook::Layer::ToString() const {
    return "Layer { Key = " + Key + ", Label = " + Label + ", DefaultHex = " + DefaultHex + " }";
}

// The keys tie three things together: the user's colour map, these defaults and the lookups in
// From. Renaming one here alone would leave From's lookup without an entry to read.
const std::vector<SkyLook::Layer>& SkyLook::Layers() {
    static const std::vector<Layer> layers{{"galaxy", "Galaxies", "E6C27A"},
                                           {"nebula", "Nebulae", "F08FA8"},
                                           {"planetary", "Planetary nebulae", "6FDCC6"},
                                           {"cluster", "Clusters", "8FB8F5"},
                                           {"other", "Other objects", "B7BCCD"},
                                           {"star", "Named stars", "8CF08C"},
                                           {"grid", "RA / Dec grid", "78AAE6"},
                                           {"lines", "Constellation lines", "C9D4FF"},
                                           {"names", "Constellation names", "ECD9A8"},
                                           {"detected", "Detected stars", "7FD6A8"}};
    return layers;
}

const std::vector<SkyLook::NamedColour>& SkyLook::Palette() {
    static const std::vector<NamedColour> palette{
        {"White", "FFFFFF"},  {"Silver", "C9D1DB"}, {"Red", "F85149"},   {"Orange", "F0883E"},
        {"Amber", "FFD25A"},  {"Yellow", "F2E94E"}, {"Lime", "A3E635"},  {"Green", "3FB950"},
        {"Teal", "2DD4BF"},   {"Cyan", "22D3EE"},   {"Sky blue", "7DB8FF"}, {"Blue", "4C8DFF"},
        {"Violet", "A78BFA"}, {"Pink", "F08FA8"},   {"Magenta", "E879F9"}};
    return palette;
}

// Accepts six hex digits with blanks around them and any number of leading "#"; everything else,
// the three-digit short form included, gives no colour. "#F08FA8" becomes red 240, green 143, blue
// 168.
std::optional<QColor> SkyLook::Parse(const QString& text) {
    QString hex = text.trimmed();
    while (hex.startsWith(QLatin1Char('#'))) {
        hex.remove(0, 1);
    }
    if (hex.size() != 6) {
        return std::nullopt;
    }
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    // toUInt takes a leading sign or blank; only hex digits make a colour.
    if (!ok || std::any_of(hex.begin(), hex.end(), [](QChar c) { return !std::isxdigit(c.toLatin1()); })) {
        return std::nullopt;
    }
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

std::shared_ptr<const SkyLook> SkyLook::From(const QString& font, double textScale,
                                             const std::map<std::string, std::string>& colours,
                                             double labelBackground, const NightVision& night) {
    // No value both when the key is absent and when its text doesn't parse, so a damaged setting
    // acts like one never made.
    const auto chosen = [&](const std::string& key) -> std::optional<QColor> {
        const auto found = colours.find(key);
        return found != colours.end() ? Parse(QString::fromStdString(found->second)) : std::nullopt;
    };
    // The key must be one of Layers(), as the entry found is used without a check. Alpha comes
    // from the caller, so a user's colour changes the hue but not how see-through the layer is.
    const auto layer = [&](const char* key, int alpha) {
        const std::string name(key);
        const auto entry = std::ranges::find(Layers(), name, &Layer::Key);
        const QColor colour = chosen(name).value_or(*Parse(QString::fromStdString(entry->DefaultHex)));
        return night.Map(WithAlpha(colour, alpha));
    };
    auto look = std::make_shared<SkyLook>();
    look->Typeface = Face(font, {}, false);
    // With a font chosen, both faces use it and differ in slant alone. The serif list matters only
    // when none is chosen.
    look->ItalicTypeface = Face(font, QStringLiteral("Georgia, Times New Roman, serif"), true);
    // Tested for finiteness first because clamp would hand a NaN straight through. A scale of 5
    // becomes 3, and NaN becomes 1.
    look->TextScale = std::isfinite(textScale) ? std::clamp(textScale, MinTextScale, MaxTextScale) : 1.0;
    look->Galaxy = layer("galaxy", 255);
    look->Nebula = layer("nebula", 255);
    look->Planetary = layer("planetary", 255);
    look->Cluster = layer("cluster", 255);
    look->Other = layer("other", 255);
    look->Star = layer("star", 255);
    look->Grid = layer("grid", 255);
    look->Lines = layer("lines", LinesAlpha);
    look->Names = layer("names", 255);
    look->Detected = layer("detected", DetectedAlpha);
    // A chosen lines colour also tints the glow. Without one, the glow has its own default rather
    // than the one the lines layer lists.
    look->LinesGlow = night.Map(WithAlpha(chosen("lines").value_or(DefaultGlow), GlowAlpha));
    look->LabelOpacity = std::isfinite(labelBackground) ? std::clamp(labelBackground, 0.0, 1.0) : 0.6;
    // Halves to even: 0.5 gives 128.
    look->LabelBackground = night.Map(WithAlpha(Night, static_cast<int>(std::nearbyint(look->LabelOpacity * 255))));
    look->OutlinePen = QPen(night.Map(WithAlpha(Night, OutlineAlpha)), OutlineWidth, Qt::SolidLine, Qt::FlatCap,
                            Qt::RoundJoin);
    // From here on the colours are fixed: the user's map has no say in them, but they still go
    // through the night mapping.
    look->Shade = night.Map(Hex("07090D", 153));
    look->North = night.Map(Hex("FF9A8A"));
    look->East = night.Map(Hex("DCE4F5"));
    look->FigureStarRing = night.Map(Hex("C9D4FF", 102));
    look->CompassDisc = night.Map(Hex("080B16", 153));
    look->CompassRim = night.Map(Hex("C9D4FF", 56));
    look->CardFill = night.Map(Hex("0B0E18", 238));
    look->CardBorder = night.Map(Hex("C9D4FF", 102));
    look->CardDetail = night.Map(Hex("C9D1E6"));
    look->HorizonGuide = night.Map(Hex("FFC86E", 153));
    return look;
}

// Built at the first call and shared from then on. The application's font is read at that moment,
// so a later change to it doesn't reach this look.
const std::shared_ptr<const SkyLook>& SkyLook::Default() {
    static const std::shared_ptr<const SkyLook> look = From({}, 1.0, {}, 0.6, NightVision(false));
    return look;
}

QColor SkyLook::Of(ObjectFamily family) const {
    switch (family) {
    case ObjectFamily::Galaxy:
        return Galaxy;
    case ObjectFamily::Nebula:
        return Nebula;
    case ObjectFamily::Planetary:
        return Planetary;
    case ObjectFamily::Cluster:
        return Cluster;
    // Also catches any family without a case of its own, so one added to the enum is drawn in the
    // colour of Other until it gets a case here.
    default:
        return Other;
    }
}

} // namespace halvorn::app
