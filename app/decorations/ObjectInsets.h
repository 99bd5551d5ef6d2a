#pragma once

#include "catalog/AnnotationMarks.h"
#include "decorations/InsetLayout.h"
#include "decorations/InsetStyle.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <span>
#include <string>
#include <vector>

class QImage;
class QPainter;

namespace halvorn {
struct SkyAnnotations;
}

namespace halvorn::app {

// Close-ups of chosen objects in a panel beside an annotated picture: for each object a tile holding an enlarged
// cut-out of the picture round it, a caption under it, tied to the object by numbered badges or a fine line, and an
// optional heading. The picture keeps its size; only badges and lines are drawn over it. Every size is a multiple of
// a hundredth of the picture's shorter side and computed in single precision. Stateless: any thread.
class ObjectInsets {
public:
    ObjectInsets() = delete;

    struct Palette {
        bool Light = false; // the warm paper: dark texts, tile shadows, stronger lines
        QColor Paper;
        QColor Text;
        QColor Accent;
    };

    // The canvas and where the picture, the panel, the heading and one tile per mark go; at least one mark.
    static InsetLayout Layout(int width, int height, std::span<const DsoMark> marks, const InsetStyle& style);
    // Paints the panel, its tiles, captions and heading, and the badges or lines over the picture, onto a painter
    // of the layout's size that already holds the picture (and its sky notes) at the layout's picture rectangle.
    // Tiles are cut from the picture itself, so no note shows inside a tile. Marks as given to Layout.
    static void Draw(QPainter& painter, const QImage& picture, const InsetLayout& layout, const SkyAnnotations& sky,
                     std::span<const DsoMark> marks, const InsetStyle& style);

    // The marks in panel order: top of the picture first beside it (Y counts from the bottom row), left first
    // above or below it; equal keys keep their order.
    static std::vector<DsoMark> InOrder(std::span<const DsoMark> marks, InsetSide side);

    static float CaptionWidth(std::span<const DsoMark> marks, const InsetStyle& style, float unit, float scale);
    static float CaptionHeight(const InsetStyle& style, float unit, float scale);
    // The catalogue name: the label less the common name it ends with.
    static std::string NameOf(const DsoMark& mark);
    // Type, size and brightness joined by "  ·  "; each part only when known.
    static std::string DetailOf(const DsoMark& mark);
    // A size in arcminutes as "1.5°", "12.3′" or "30″".
    static std::string Extent(double arcmin);
    static Palette Colours(const InsetStyle& style, const QImage& picture);
    // Six hex digits as an opaque colour; ivory when they do not read.
    static QColor Parse(const std::string& hex);
    // The median sky colour of the picture, darkened; black for an empty picture.
    static QColor SkyOf(const QImage& picture);
    // The radius the sky notes mark an object with, at that picture-to-sensor scale.
    static float MarkHalf(const DsoMark& mark, float scale, float unit);
    // The centre of the picture's badge beside a mark at point with mark radius r and badge radius: up and left of
    // the mark, held inside the picture; centred on the picture where it is too small to hold the badge.
    static QPointF BadgeBeside(QPointF point, float markRadius, float badgeRadius, const InsetRect& picture);
    // The text, shortened with "…" to fit the width at that letter spacing.
    static QString Fit(const QString& text, const QFont& font, double spacing, double width);
};

} // namespace halvorn::app
