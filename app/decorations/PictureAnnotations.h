#pragma once

#include "catalog/ObjectKinds.h"
#include "decorations/SkyNotes.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace halvorn::app {

// Draws a picture's sky notes over the rectangle the picture takes on a painter: the RA/Dec grid, the
// constellation figures, the catalogue objects and named stars with labels that never overlap, a scale bar and a
// compass. Every size is a multiple of a hundredth of the picture's longer side. Stateless: any thread.
class PictureAnnotations {
public:
    PictureAnnotations() = delete;

    // What one Draw placed, in the painter's units.
    struct Mark {
        std::string Kind; // "object", "star" or "constellation"
        std::string Text;
        QPointF At;
        double Radius = 0;
    };
    struct Label {
        std::string Kind; // "object", "star", "constellation" or "grid"
        std::string Text;
        QRectF Box;
    };
    struct ScaleBarDrawn {
        double Arcsec = 0;
        double Pixels = 0;
        QString Text;
    };
    struct Drawn {
        std::vector<Mark> Marks;
        std::vector<Label> Labels;
        std::optional<ScaleBarDrawn> ScaleBar;
        bool Compass = false;
    };

    static void Draw(QPainter& painter, const SkyNotes& notes, const QRectF& rect, const QFont& typeface,
                     Drawn* drawn = nullptr);

    // "#" + hex as a colour, white when it does not parse, with that alpha.
    static QColor Colour(const std::string& hex, int alpha);
    static QColor KindColour(ObjectFamily family);
    // How many of count entries a density shows: ceiling(count * density^power), density within 0 .. 1.
    static int ShownOf(std::size_t count, double density, double power);
    // The scale bar of a picture that wide at that scale: its length in arcseconds and its text.
    static ScaleBarDrawn ScaleBarOf(double width, double arcsecPerPixel);
    // The advance of the text; with tracking, its characters' advances plus the tracking between them.
    static double Measure(const QFont& font, const QString& text, double tracking);
    // Draws the text from its left end at the baseline in the painter's pen, with that tracking between characters.
    static void Text(QPainter& painter, const QString& text, double x, double baseline, const QFont& font,
                     double tracking);
};

} // namespace halvorn::app
