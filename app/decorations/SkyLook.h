#pragma once

#include "catalog/ObjectKinds.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class NightVision;

// How the viewer's sky overlay looks: one colour per annotation layer, the label boxes and the outline that keeps
// label text readable on bright sky, the two typefaces and the text scale; and the overlay's fixed colours (the
// compass, the hover card, the horizon guide). Every colour is passed through the night vision of the moment the
// look is made, so a look never changes: a new style is a new look. Built with From; the style panel offers the
// layers and the palette listed here.
class SkyLook {
public:
    // One layer of the style panel: its key in the stored colours, its label, its default colour (six hex digits).
    struct Layer {
        std::string Key;
        std::string Label;
        std::string DefaultHex;

        bool operator==(const Layer&) const = default;
        std::string ToString() const;
    };
    // A named colour the panel offers for every layer.
    struct NamedColour {
        std::string Name;
        std::string Hex;

        bool operator==(const NamedColour&) const = default;
    };

    // The ten layers, in the panel's order.
    static const std::vector<Layer>& Layers();
    // The fifteen named colours, in the panel's order.
    static const std::vector<NamedColour>& Palette();
    // Six hex digits after blanks at either end and any leading "#"s are dropped (either letter case); none
    // otherwise.
    static std::optional<QColor> Parse(const QString& text);

    // The look of a font family (blank: the window's), a text scale (kept within 0.5 to 3), the colours the user
    // chose per layer key (missing or unreadable ones take the layer's default) and the label boxes' strength (kept
    // within 0 to 1).
    static std::shared_ptr<const SkyLook> From(const QString& font, double textScale,
                                               const std::map<std::string, std::string>& colours,
                                               double labelBackground, const NightVision& night);
    // The look of the defaults without night vision, the same object on every call.
    static const std::shared_ptr<const SkyLook>& Default();

    // The colour of an object family; Other for any value outside the families.
    QColor Of(ObjectFamily family) const;

    QColor Galaxy;
    QColor Nebula;
    QColor Planetary;
    QColor Cluster;
    QColor Other;
    QColor Star;      // named stars
    QColor Grid;      // RA/Dec lines and their labels
    QColor Lines;     // constellation figures
    QColor LinesGlow; // the wide faint stroke under each figure line
    QColor Names;     // constellation names
    QColor Detected;  // rings on the frame's own stars
    QColor LabelBackground;
    double TextScale = 1;    // factor on every annotation font size, 0.5 to 3
    double LabelOpacity = 0; // label box strength, 0 to 1; below 0.35 boxed text is outlined too
    QFont Typeface;          // labels, grid, compass, hover card
    QFont ItalicTypeface;    // constellation names
    QPen OutlinePen;         // strokes label glyphs on bright sky

    // Fixed colours of the overlay, mapped like the layers.
    QColor Shade;             // under the compass arms and the coordinate strip
    QColor North;             // the compass's N arm
    QColor East;              // the compass's E arm
    QColor FigureStarRing;    // around each constellation star
    QColor CompassDisc;
    QColor CompassRim;
    QColor CardFill;
    QColor CardBorder;
    QColor CardDetail;        // the card's second line and the coordinate strip
    QColor HorizonGuide;      // the dashed line at the horizon
};

} // namespace halvorn::app
