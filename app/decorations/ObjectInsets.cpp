/*
 * Lays out and paints a panel of enlarged cut-outs beside a picture, each with its caption and, if
 * asked, tied to its object by a number or a line. The layout step works out all rectangles from
 * the picture's size, the style and the measured captions; the drawing step then needs that layout
 * with the same style and the same marks in the same order, since tiles and marks are paired by
 * index. Both take text sizes from the same constants and fonts, so what is measured is what is
 * drawn. Nothing is kept between calls.
 */
#include "decorations/ObjectInsets.h"

#include "catalog/SkyAnnotations.h"
#include "decorations/PictureAnnotations.h"
#include "decorations/PictureFrame.h"
#include "decorations/SoftShadow.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorn::app {
namespace {

constexpr float Margin = 3.4F;  // units
constexpr float TileGap = 2.6F; // between tiles of a row
constexpr float RowGap = 2.4F;  // between rows of tiles
// In units too, as are the text sizes below, which the text scale multiplies as well.
constexpr float SmallestTile = 6;
constexpr float NameSize = 1.75F;
constexpr float CommonSize = 1.4F;
constexpr float DetailSize = 1.2F;
constexpr float HeadingSize = 1.5F;
constexpr float BadgeSize = 1.15F;
const QColor NightPaper(0x0B, 0x0E, 0x14);
const QColor Ivory(0xF3, 0xEE, 0xE2);
const QColor TileFill(0x05, 0x06, 0x08);

// One hundredth of the shorter side, so the panel keeps its proportions at any resolution: 4000 by
// 3000 gives 30 pixels, and a margin of 3.4 units is then 102.
float Unit(int width, int height) {
    return static_cast<float>(std::min(width, height)) / 100;
}
// The style may hold any number; this and the tile fraction below are where it is brought into
// range, so other code should take the values from here.
float TextScale(const InsetStyle& style) {
    return static_cast<float>(std::clamp(style.TextSize, 0.5, 2.0));
}
float TileFraction(const InsetStyle& style) {
    return static_cast<float>(std::clamp(style.TileSize, 0.4, 1.0));
}
// A heading of spaces only counts as none.
bool HasHeading(const InsetStyle& style) {
    return style.HeadingOn && !QString::fromStdString(style.Heading).trimmed().isEmpty();
}
// The text's height plus one margin, which holds the rule and the gap before the tiles: with a
// unit of 30 and scale 1 that is 102 + 45 = 147 pixels. Zero tells Draw to skip the heading.
float HeadingBand(const InsetStyle& style, float u, float s) {
    return HasHeading(style) ? Margin * u + HeadingSize * u * s : 0;
}
// The count of tile columns or rows the style asks for; lines to the objects allow only one.
int AskedLines(const InsetStyle& style) {
    return style.Links == InsetLinks::Lines ? 1 : style.Lines;
}
// Rounds up so that a fraction of a pixel is not cut off the panel: 5234.2 becomes 5235.
// Converting NaN or a too large value to int is undefined, so they are caught first and give 0 and
// the largest int.
int CanvasSide(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double up = std::ceil(static_cast<double>(value));
    return up >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                       : static_cast<int>(up);
}

QFont FontOf(const InsetStyle& style, double pixels, bool bold) {
    QFont font = PictureFrame::Sized(PictureFrame::TypefaceOf(QString::fromStdString(style.Font), false), pixels);
    font.setBold(bold);
    return font;
}
struct CaptionFonts {
    QFont Name;
    QFont Common;
    QFont Detail;
    double Spacing = 0; // between the characters of a name
};
// Layout measures with these fonts and DrawCaption draws with them, so a size or spacing changed
// here stays in step in both. At a name size of 50 pixels the spacing is 7.
CaptionFonts FontsOf(const InsetStyle& style, float u, float s) {
    const double name = NameSize * u * s;
    return {FontOf(style, name, true), FontOf(style, CommonSize * u * s, false),
            FontOf(style, DetailSize * u * s, false), style.SpacedNames ? 0.14 * name : 0};
}
// Upper case is usually wider, so the name must be measured in this form, not as the label has it.
QString ShownName(const DsoMark& mark, const InsetStyle& style) {
    const QString name = QString::fromStdString(ObjectInsets::NameOf(mark));
    return style.SpacedNames ? QLocale().toUpper(name) : name;
}
QColor WithAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}
// One colour per object for its tile's frame, badge rings and link, so that they read as belonging
// together.
QColor LineColour(const DsoMark& mark, const InsetStyle& style, const ObjectInsets::Palette& palette) {
    return style.ByKind ? PictureAnnotations::KindColour(ObjectKinds::FamilyOf(mark.Detail)) : palette.Accent;
}

// What every part of one Draw shares.
struct Drawing {
    // The references point at Draw's arguments and the layout, so a Drawing must not outlive that
    // call.
    QPainter& Painter;
    const QImage& Picture;
    const InsetLayout& Layout;
    const SkyAnnotations& Sky;
    const InsetStyle& Style;
    ObjectInsets::Palette Colours;
    float Unit = 0;
    float Scale = 1;
    // Picture pixels per sensor pixel, across and down; they differ when the picture's proportions
    // are not the sensor's.
    float ScaleX = 1;
    float ScaleY = 1;

    // Gives canvas coordinates, with the picture's offset included. The half steps aim at pixel
    // centres and Y counts upward from the bottom row: on a sensor 1000 high at scale 1, Y = 0
    // lands at 999.5 and Y = 999 at 0.5.
    QPointF OnPicture(const DsoMark& mark) const {
        return {Layout.Picture.Left + (static_cast<float>(mark.X) + 0.5F) * ScaleX,
                Layout.Picture.Top + (static_cast<float>(Sky.SensorHeight - mark.Y) - 0.5F) * ScaleY};
    }
};

// The same path serves as shadow mask, clip and frame line, so the three always agree. The ellipse
// is a circle because tiles are square.
QPainterPath Outline(const InsetRect& tile, InsetShape shape) {
    QPainterPath path;
    const QRectF rect = tile.ToRectF();
    switch (shape) {
    case InsetShape::Rounded:
        path.addRoundedRect(rect, 0.06 * rect.width(), 0.06 * rect.width());
        break;
    case InsetShape::Circle:
        path.addEllipse(rect);
        break;
    default:
        path.addRect(rect);
        break;
    }
    return path;
}

// Cuts a square round the object out of the picture and scales it to fill the tile; the point
// given is in canvas coordinates.
void DrawTile(const Drawing& d, const InsetRect& tile, const DsoMark& mark, QPointF at, const QColor& line) {
    QPainter& painter = d.Painter;
    const float u = d.Unit;
    const auto shorter = static_cast<float>(std::min(d.Picture.width(), d.Picture.height()));
    const float size = 1.15F * d.ScaleX * static_cast<float>(mark.SizePx);
    const auto zoom = static_cast<float>(std::clamp(d.Style.Zoom, 1.0, 4.0));
    // A higher zoom means a smaller cut, as the tile's size is fixed. With a shorter side of 3000,
    // scale 1 and zoom 1.6, a mark of 200 gives a size of 230 and a cut of 3.4 * 230 / 1.6 = 489
    // pixels; a tiny mark counts as 90 and gets 191, so it keeps some sky around it.
    const float side = std::clamp(3.4F * std::max(size, 0.03F * shorter) / zoom, 0.012F * shorter, shorter);
    // Back from the canvas to the picture's own pixels, which matters when the panel lies left of
    // or above the picture.
    const QPointF centre = at - QPointF(d.Layout.Picture.Left, d.Layout.Picture.Top);
    const QRectF cut(centre.x() - side / 2, centre.y() - side / 2, side, side);
    const QPainterPath outline = Outline(tile, d.Style.Shape);
    // Drawn before the clip is set, which would cut away the part of the shadow outside the tile.
    if (d.Colours.Light) {
        const QRectF area = tile.ToRectF().adjusted(-5 * u, -5 * u, 5 * u, 5 * u);
        SoftShadow::Draw(painter, area, 1.1 * u, QColor(0, 0, 0, 80), QPointF(0, 0.45 * u), [&](QPainter& mask) {
            mask.fillPath(outline, Qt::white);
        });
    }
    // The clip must end with this tile: intersected with the next tile's outline it would leave
    // nothing to draw.
    painter.save();
    painter.setClipPath(outline, Qt::IntersectClip);
    // Stays visible where the cut reaches past the picture's edge.
    painter.fillRect(tile.ToRectF(), TileFill);
    // Whole source pixels round the cut-out, scaled on their own: an area-averaged shrink or a smooth enlargement,
    // which a painter's sampling alone does not give for a strongly shrunk tile.
    const QRect source = cut.toAlignedRect().intersected(d.Picture.rect());
    // An object whose cut lies wholly outside the picture leaves its tile with the plain fill.
    if (source.width() > 0 && source.height() > 0) {
        const double k = tile.Width() / side;
        // The source is widened to whole pixels, so it is placed by its offset from the exact cut.
        // With k = 2, a cut starting at 100.3 takes pixels from 100 and starts 0.6 left of the
        // tile, where the clip trims it. A cut starting at -50 leaves 100 pixels of fill instead.
        const QRectF target(tile.Left + (source.left() - cut.left()) * k, tile.Top + (source.top() - cut.top()) * k,
                            source.width() * k, source.height() * k);
        // At least one pixel each way, since scaling to an empty size gives a null image.
        const QSize scaled(std::max(1, static_cast<int>(std::ceil(target.width()))),
                           std::max(1, static_cast<int>(std::ceil(target.height()))));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, d.Picture.copy(source).scaled(scaled, Qt::IgnoreAspectRatio,
                                                                 Qt::SmoothTransformation));
    }
    painter.restore();
    // Drawn after the restore, as the clip would hide the outer half of the line.
    if (d.Style.FrameLine) {
        painter.setPen(QPen(WithAlpha(line, d.Colours.Light ? 150 : 120), 0.12 * u));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
}

// The baseline is the caller's; only the horizontal place comes from the text. The spacing must be
// the one used for drawing, or the text sits off centre.
void Centred(QPainter& painter, const QString& text, const QFont& font, double spacing, double cx, double baseline,
             const QColor& colour) {
    painter.setPen(colour);
    const double width = PictureAnnotations::Measure(font, text, spacing);
    PictureAnnotations::Text(painter, text, cx - width / 2, baseline, font, spacing);
}

void DrawCaption(const Drawing& d, const DsoMark& mark, const InsetRect& tile) {
    const float u = d.Unit;
    const CaptionFonts fonts = FontsOf(d.Style, u, d.Scale);
    const double name = NameSize * u * d.Scale;
    const double common = CommonSize * u * d.Scale;
    const double detail = DetailSize * u * d.Scale;
    const double width = std::max<double>(ObjectInsets::CaptionWidth({&mark, 1}, d.Style, u, d.Scale),
                                          tile.Width() + 1.6 * u);
    const double cx = (tile.Left + tile.Right) / 2.0;
    // From here y goes down in the steps that CaptionHeight adds up; change one and the other must
    // follow, or captions run into the next row of tiles.
    double y = tile.Bottom + 1.2 * u;
    const QString shown = ObjectInsets::Fit(ShownName(mark, d.Style), fonts.Name, fonts.Spacing, width);
    Centred(d.Painter, shown, fonts.Name, fonts.Spacing, cx, y + 0.9 * name, d.Colours.Text);
    y += 1.2 * name;
    if (d.Style.CommonNames) {
        if (mark.CommonName && !mark.CommonName->empty()) {
            const QString text = ObjectInsets::Fit(QString::fromStdString(*mark.CommonName), fonts.Common, 0, width);
            Centred(d.Painter, text, fonts.Common, 0, cx, y + 0.95 * common, WithAlpha(d.Colours.Text, 215));
        }
        // Moves on even if this object has no common name, so the details of neighbouring tiles
        // stay on one line.
        y += 1.35 * common;
    }
    if (d.Style.Details) {
        const QString text = ObjectInsets::Fit(QString::fromStdString(ObjectInsets::DetailOf(mark)), fonts.Detail, 0,
                                               width);
        Centred(d.Painter, text, fonts.Detail, 0, cx, y + 1.05 * detail, WithAlpha(d.Colours.Text, 150));
    }
}

// Fits the heading into the band by giving up looks in stages: first the wide letter spacing, then
// the size, and last the end of the text.
void DrawHeading(const Drawing& d) {
    QPainter& painter = d.Painter;
    const float u = d.Unit;
    const InsetRect& band = d.Layout.Heading;
    const double size = HeadingSize * u * d.Scale;
    const QString text = QLocale().toUpper(QString::fromStdString(d.Style.Heading).trimmed());
    const double width = band.Width();
    QFont font = FontOf(d.Style, size, false);
    double spacing = 0.32 * size;
    if (PictureAnnotations::Measure(font, text, spacing) > width) {
        spacing = 0.1 * size;
    }
    double shrunk = size;
    // Four steps of 12 percent at most, so the text does not go below about 60 percent of its
    // size: 45 pixels end at 27. Text still too wide is cut with an ellipsis.
    for (int i = 0; i < 4 && PictureAnnotations::Measure(font, text, spacing) > width; ++i) {
        shrunk *= 0.88;
        spacing *= 0.88;
        font = FontOf(d.Style, shrunk, false);
    }
    const QString shown = ObjectInsets::Fit(text, font, spacing, width);
    // Baseline and rule use the full size, not the shrunk one, so they stay in place whatever the
    // text's length.
    Centred(painter, shown, font, spacing, band.Left + width / 2, band.Top + 0.9 * size,
            WithAlpha(d.Colours.Text, 225));
    painter.setPen(QPen(WithAlpha(d.Colours.Text, 90), 0.08 * u));
    const double rule = band.Top + size + 1.3 * u;
    painter.drawLine(QPointF(band.Left + width / 2 - 3.5 * u, rule), QPointF(band.Left + width / 2 + 3.5 * u, rule));
}

// Filled first without a pen, then ringed without a brush, so that fill and ring keep their own
// transparency.
void Badge(const Drawing& d, int number, QPointF centre, const QColor& fill, const QColor& ring,
           const QColor& text) {
    QPainter& painter = d.Painter;
    const double radius = BadgeSize * d.Unit * d.Scale;
    painter.setPen(Qt::NoPen);
    painter.setBrush(WithAlpha(fill, 215));
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(WithAlpha(ring, 210), 0.1 * d.Unit));
    painter.drawEllipse(centre, radius, radius);
    const QFont font = FontOf(d.Style, BadgeSize * radius, true);
    const QString digits = QString::number(number);
    // Centres the digits by their ink, not by the font's line height. drawText wants the baseline
    // and the top is negative above it: with a top of -20 and a height of 20 the baseline goes 10
    // below the centre.
    const QRectF bounds = PictureFrame::MetricsOf(font).tightBoundingRect(digits);
    painter.setPen(text);
    painter.setFont(font);
    const double width = PictureAnnotations::Measure(font, digits, 0);
    painter.drawText(QPointF(centre.x() - width / 2, centre.y() - (bounds.top() + bounds.height() / 2)), digits);
}

// A hairline along the panel's edge that meets the picture; the default case is a panel on the
// right.
void DrawSeparator(const Drawing& d) {
    const InsetRect& panel = d.Layout.Panel;
    d.Painter.setPen(QPen(WithAlpha(d.Colours.Text, d.Colours.Light ? 60 : 45), 0.08 * d.Unit));
    switch (d.Style.Side) {
    case InsetSide::Left:
        d.Painter.drawLine(QPointF(panel.Right, 0), QPointF(panel.Right, panel.Bottom));
        break;
    case InsetSide::Bottom:
        d.Painter.drawLine(QPointF(0, panel.Top), QPointF(panel.Right, panel.Top));
        break;
    case InsetSide::Top:
        d.Painter.drawLine(QPointF(0, panel.Bottom), QPointF(panel.Right, panel.Bottom));
        break;
    default:
        d.Painter.drawLine(QPointF(panel.Left, 0), QPointF(panel.Left, panel.Bottom));
        break;
    }
}

// The middle of the tile edge that faces the picture, so a link does not cross its own tile.
QPointF Anchor(const InsetRect& tile, InsetSide side) {
    switch (side) {
    case InsetSide::Left:
        return {tile.Right, (tile.Top + tile.Bottom) / 2};
    case InsetSide::Bottom:
        return {(tile.Left + tile.Right) / 2, tile.Top};
    case InsetSide::Top:
        return {(tile.Left + tile.Right) / 2, tile.Bottom};
    default:
        return {tile.Left, (tile.Top + tile.Bottom) / 2};
    }
}

void DrawLinks(const Drawing& d, std::span<const DsoMark> marks, std::size_t count) {
    QPainter& painter = d.Painter;
    for (std::size_t i = 0; i < count; ++i) {
        const DsoMark& mark = marks[i];
        const QPointF p = d.OnPicture(mark);
        const QPointF anchor = Anchor(d.Layout.Tiles[i], d.Style.Side);
        const double distance = std::hypot(anchor.x() - p.x(), anchor.y() - p.y());
        // An object practically at the anchor needs no line, and the division below would be by
        // nearly zero.
        if (distance < 1) {
            continue;
        }
        const double r = ObjectInsets::MarkHalf(mark, d.ScaleX, d.Unit);
        // Starts on the mark's rim, not at its centre, to leave the object clear: from (100, 100)
        // towards (500, 100) with a half size of 40 the line begins at (140, 100).
        const QPointF start = p + (anchor - p) * (r / distance);
        const QColor colour = LineColour(mark, d.Style, d.Colours);
        QPen pen(WithAlpha(colour, 130), 0.09 * d.Unit);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(start, anchor);
        painter.setPen(Qt::NoPen);
        painter.setBrush(WithAlpha(colour, 220));
        painter.drawEllipse(start, 0.35 * d.Unit, 0.35 * d.Unit);
        painter.setBrush(Qt::NoBrush);
    }
}

} // namespace

// A panel below or above keeps the picture's width and adds height; one at the side keeps the
// height and adds width. Each branch sizes the tiles from the side that is fixed and lets the
// other grow.
InsetLayout ObjectInsets::Layout(int width, int height, std::span<const DsoMark> marks, const InsetStyle& style) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const auto n = static_cast<int>(marks.size());
    const float u = Unit(width, height);
    const float s = TextScale(style);
    const float m = Margin * u;
    const float heading = HeadingBand(style, u, s);
    const float caption = CaptionHeight(style, u, s);
    const float captionWidth = CaptionWidth(marks, style, u, s);
    const float fraction = TileFraction(style);
    InsetLayout layout{.Caption = caption, .Unit = u};
    layout.Tiles.reserve(marks.size());
    if (style.Side == InsetSide::Bottom || style.Side == InsetSide::Top) {
        int rows = AskedLines(style);
        if (rows < 1) {
            // Automatic: up to six objects share one row, more take two.
            rows = n <= 6 ? 1 : 2;
        }
        rows = std::max(1, std::min(rows, n));
        // Rounds up, so the last row may be short: 7 objects in 2 rows give 4 columns and a second
        // row of 3.
        const int columns = (n + rows - 1) / rows;
        // The width left per tile after margins and gaps. 6000 by 4000 with 3 objects has a unit
        // of 40 and a room of (6000 - 272 - 208) / 3 = 1840, which the cap of 0.34 * 4000 lowers
        // to 1360. Without objects the columns are zero and the division gives infinity, which the
        // same cap bounds.
        const float room = (w - 2 * m - static_cast<float>(columns - 1) * TileGap * u) / static_cast<float>(columns);
        const float tile = std::max(std::min(room, 0.34F * h) * fraction, SmallestTile * u);
        // A caption may widen its cell beyond the tile, but not beyond the room, because the
        // canvas cannot get wider here.
        const float cell = std::max(std::min(captionWidth, room), tile);
        const float band = static_cast<float>(rows) * (tile + caption) + 2 * m + heading +
                           static_cast<float>(rows - 1) * RowGap * u;
        const bool bottom = style.Side == InsetSide::Bottom;
        layout.Picture = bottom ? InsetRect{0, 0, w, h} : InsetRect{0, band, w, band + h};
        layout.Panel = bottom ? InsetRect{0, h, w, h + band} : InsetRect{0, 0, w, band};
        layout.Width = width;
        layout.Height = CanvasSide(h + band);
        const float top = layout.Panel.Top;
        layout.Heading = {m, top + m, w - m, top + m + heading};
        for (int i = 0; i < n; ++i) {
            const int row = i / columns;
            const int column = i % columns;
            // The last row holds what is left, and the next statement centres each row by its own
            // count.
            const int inRow = std::min(n - row * columns, columns);
            const float x = (w - (static_cast<float>(inRow) * cell + static_cast<float>(inRow - 1) * TileGap * u)) / 2 +
                            (cell - tile) / 2 + static_cast<float>(column) * (cell + TileGap * u);
            const float y = top + m + heading + static_cast<float>(row) * (tile + caption + RowGap * u);
            layout.Tiles.push_back({x, y, x + tile, y + tile});
        }
        return layout;
    }
    int columns = AskedLines(style);
    if (columns < 1) {
        // Automatic: one column up to 4 objects, two up to 9, three beyond.
        columns = n <= 4 ? 1 : n <= 9 ? 2 : 3;
    }
    columns = std::max(1, std::min(columns, n));
    const int rows = (n + columns - 1) / columns;
    const auto rowCount = static_cast<float>(rows);
    // The height left per tile once margins, heading, row gaps and a caption under every row are
    // taken off. With 4000 pixels, a unit of 40, a heading of 196, captions of 277.2 and 3 rows:
    // (4000 - 272 - 196 - 192 - 831.6) / 3 = 836.
    const float room = (h - 2 * m - heading - (rowCount - 1) * RowGap * u - rowCount * caption) / rowCount;
    const float tile = std::max(std::min(room, 0.42F * h) * fraction, SmallestTile * u);
    // Unlike in the rows above, a long caption is not held to any room: the panel and the canvas
    // widen with it.
    const float cell = std::max(captionWidth, tile);
    const float panelWidth = static_cast<float>(columns - 1) * TileGap * u + static_cast<float>(columns) * cell + 2 * m;
    // Centres heading and tiles in the height, but never starts above the margin.
    const float top = std::max((h - (rowCount * (tile + caption) + heading + (rowCount - 1) * RowGap * u)) / 2, m);
    const bool right = style.Side != InsetSide::Left;
    layout.Picture = right ? InsetRect{0, 0, w, h} : InsetRect{panelWidth, 0, panelWidth + w, h};
    layout.Panel = right ? InsetRect{w, 0, w + panelWidth, h} : InsetRect{0, 0, panelWidth, h};
    layout.Width = CanvasSide(w + panelWidth);
    layout.Height = height;
    layout.Heading = {layout.Panel.Left + m, top, layout.Panel.Right - m, top + heading};
    for (int i = 0; i < n; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const int inRow = std::min(n - row * columns, columns);
        // A short row moves right by half a cell and half a gap for each tile it lacks, which
        // centres it under the full rows.
        const float x = layout.Panel.Left + m + static_cast<float>(columns - inRow) * (cell + TileGap * u) / 2 +
                        (cell - tile) / 2 + static_cast<float>(column) * (cell + TileGap * u);
        const float y = top + heading + static_cast<float>(row) * (tile + caption + RowGap * u);
        layout.Tiles.push_back({x, y, x + tile, y + tile});
    }
    return layout;
}

// Paints the panel and the marks' badges or links, not the picture itself, which must already be
// on the canvas or it would cover them.
void ObjectInsets::Draw(QPainter& painter, const QImage& picture, const InsetLayout& layout, const SkyAnnotations& sky,
                        std::span<const DsoMark> marks, const InsetStyle& style) {
    // Without a sensor size the scales below would divide by zero; nothing is painted then, not
    // even the panel's background.
    if (sky.SensorWidth <= 0 || sky.SensorHeight <= 0 || picture.isNull()) {
        return;
    }
    Drawing d{.Painter = painter,
              .Picture = picture,
              .Layout = layout,
              .Sky = sky,
              .Style = style,
              .Colours = Colours(style, picture),
              .Unit = layout.Unit,
              .Scale = TextScale(style),
              .ScaleX = static_cast<float>(picture.width()) / static_cast<float>(sky.SensorWidth),
              .ScaleY = static_cast<float>(picture.height()) / static_cast<float>(sky.SensorHeight)};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(layout.Panel.ToRectF(), d.Colours.Paper);
    DrawSeparator(d);
    if (layout.Heading.Height() > 0) {
        DrawHeading(d);
    }
    // Marks without a tile, or tiles without a mark, are left out.
    const std::size_t count = std::min(marks.size(), layout.Tiles.size());
    // Links come before the tiles, so that a tile covers any line passing under it.
    if (style.Links == InsetLinks::Lines) {
        DrawLinks(d, marks, count);
    }
    // Must be the radius Badge uses, or the badge on the picture is held at the wrong distance
    // from mark and edge.
    const float badgeRadius = BadgeSize * d.Unit * d.Scale;
    for (std::size_t i = 0; i < count; ++i) {
        const DsoMark& mark = marks[i];
        const InsetRect& tile = layout.Tiles[i];
        const QPointF at = d.OnPicture(mark);
        const QColor line = LineColour(mark, style, d.Colours);
        DrawTile(d, tile, mark, at, line);
        DrawCaption(d, mark, tile);
        // The same number appears twice, in the tile's corner and beside the object. The second
        // lies on the picture, so it keeps its dark fill and ivory digits whatever the panel's
        // colours are.
        if (style.Links == InsetLinks::Numbers) {
            const int number = static_cast<int>(i) + 1;
            Badge(d, number, QPointF(tile.Left + 2 * d.Unit, tile.Top + 2 * d.Unit), d.Colours.Paper, line,
                  d.Colours.Text);
            const QPointF beside = BadgeBeside(at, MarkHalf(mark, d.ScaleX, d.Unit), badgeRadius, layout.Picture);
            Badge(d, number, beside, NightPaper, line, Ivory);
        }
    }
    painter.restore();
}

// Orders the marks as the eye meets them along the panel, so that numbers rise in reading order
// and links cross less. Run it before Layout and pass its result to both steps.
std::vector<DsoMark> ObjectInsets::InOrder(std::span<const DsoMark> marks, InsetSide side) {
    std::vector<DsoMark> ordered(marks.begin(), marks.end());
    // NaN sorts below every number, so a mark without a place never breaks the order.
    const auto below = [](double a, double b) { return std::isnan(a) ? !std::isnan(b) : !std::isnan(b) && a < b; };
    if (side == InsetSide::Bottom || side == InsetSide::Top) {
        // Left to right; a mark whose X is NaN comes first. The sort is stable, so marks at the
        // same place keep the order they came in.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&](const DsoMark& a, const DsoMark& b) { return below(a.X, b.X); });
    } else {
        // The arguments are swapped because Y counts upward: the highest object comes first and
        // one whose Y is NaN last.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&](const DsoMark& a, const DsoMark& b) { return below(b.Y, a.Y); });
    }
    return ordered;
}

// Measures just the lines the style shows, so switching one off can narrow the panel. Without
// marks only the 0.6 unit of padding remains.
float ObjectInsets::CaptionWidth(std::span<const DsoMark> marks, const InsetStyle& style, float unit, float scale) {
    const CaptionFonts fonts = FontsOf(style, unit, scale);
    double widest = 0;
    for (const DsoMark& mark : marks) {
        widest = std::max(widest, PictureAnnotations::Measure(fonts.Name, ShownName(mark, style), fonts.Spacing));
        if (style.CommonNames && mark.CommonName && !mark.CommonName->empty()) {
            widest = std::max(widest,
                              PictureAnnotations::Measure(fonts.Common, QString::fromStdString(*mark.CommonName), 0));
        }
        if (style.Details) {
            widest = std::max(widest, PictureAnnotations::Measure(fonts.Detail, QString::fromStdString(DetailOf(mark)),
                                                                  0));
        }
    }
    return static_cast<float>(widest) + 0.6F * unit;
}

// Depends on the style alone, so all tiles get the same caption height even where an object lacks
// a line. With a unit of 30 and scale 1: 99 for the name and the gap above it, 56.7 for the common
// name and 52.2 for the details, 207.9 in all.
float ObjectInsets::CaptionHeight(const InsetStyle& style, float unit, float scale) {
    float height = 1.2F * NameSize * unit * scale + 1.2F * unit;
    if (style.CommonNames) {
        height += 1.35F * CommonSize * unit * scale;
    }
    if (style.Details) {
        height += 1.45F * DetailSize * unit * scale;
    }
    return height;
}

std::string ObjectInsets::NameOf(const DsoMark& mark) {
    // A label that ends in the common name loses it, as the caption shows that on its own line: "M
    // 31 Andromeda Galaxy" becomes "M 31". The size test must come first, because the subtraction
    // is unsigned and would wrap for a shorter label.
    if (mark.CommonName && !mark.CommonName->empty() && mark.Label.size() >= mark.CommonName->size() &&
        mark.Label.compare(mark.Label.size() - mark.CommonName->size(), mark.CommonName->size(), *mark.CommonName) ==
            0) {
        return QString::fromStdString(mark.Label.substr(0, mark.Label.size() - mark.CommonName->size()))
            .trimmed()
            .toStdString();
    }
    return mark.Label;
}

// A part that is unknown is left out with its separator, so an object with nothing known gives an
// empty string.
std::string ObjectInsets::DetailOf(const DsoMark& mark) {
    std::vector<std::string> parts;
    if (std::string type = ObjectKinds::NameOf(mark.Detail); !type.empty()) {
        parts.push_back(std::move(type));
    }
    if (std::isfinite(mark.MajorArcmin) && mark.MajorArcmin > 0) {
        parts.push_back(Extent(mark.MajorArcmin));
    }
    // Zero and negative magnitudes are real values for bright objects, so only a missing or
    // non-finite one is dropped.
    if (mark.Magnitude && std::isfinite(*mark.Magnitude)) {
        parts.push_back(fmt::format("mag {:.1f}", *mark.Magnitude));
    }
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : "  \u00b7  ") + part;
    }
    return joined;
}

std::string ObjectInsets::Extent(double arcmin) {
    // "0.#": a tenth only when it is not zero.
    const auto tenths = [](double value) {
        // Rounded before the test for a whole number, so 11.98 prints as "12" and not as "12.0".
        const double rounded = std::round(value * 10) / 10;
        return rounded == std::floor(rounded) ? fmt::format("{:.0f}", rounded) : fmt::format("{:.1f}", rounded);
    };
    // The unit is chosen before rounding: 90 gives 1.5 degrees, 12.34 gives 12.3 minutes and 0.5
    // gives 30 seconds, while 59.97 stays in minutes and prints as 60.
    if (arcmin >= 60) {
        return tenths(arcmin / 60) + "\u00b0";
    }
    if (arcmin >= 1) {
        return tenths(arcmin) + "\u2032";
    }
    return fmt::format("{:.0f}", std::round(arcmin * 60)) + "\u2033";
}

// Starts from the night paper with the style's own colours; the other papers change only what they
// need to.
ObjectInsets::Palette ObjectInsets::Colours(const InsetStyle& style, const QImage& picture) {
    Palette palette{.Light = false, .Paper = NightPaper, .Text = Parse(style.TextHex), .Accent = Parse(style.AccentHex)};
    switch (style.Paper) {
    case InsetPaper::Black:
        palette.Paper = QColor(0, 0, 0);
        break;
    case InsetPaper::Charcoal:
        palette.Paper = QColor(0x1A, 0x1C, 0x21);
        break;
    case InsetPaper::Paper:
        // The light paper replaces the style's text and accent too, since their pale defaults
        // would hardly show on it.
        palette = {.Light = true,
                   .Paper = QColor(0xEF, 0xEB, 0xE3),
                   .Text = QColor(0x1F, 0x1E, 0x22),
                   .Accent = QColor(0x3A, 0x38, 0x40)};
        break;
    case InsetPaper::Sky:
        // Reads the picture's pixels, so it runs for this paper only.
        palette.Paper = SkyOf(picture);
        break;
    default:
        break;
    }
    return palette;
}

QColor ObjectInsets::Parse(const std::string& hex) {
    // Exactly six digits without a leading sign; anything else falls back to ivory. The cast
    // matters because isxdigit is undefined for a negative char, as a UTF-8 byte may be.
    const bool digits = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) {
                            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                        });
    return digits ? QColor(QString::fromStdString("#" + hex)) : Ivory;
}

QColor ObjectInsets::SkyOf(const QImage& picture) {
    // About 64 samples along the shorter side, however large the picture: 6000 by 4000 has a step
    // of 62, which gives 97 by 65 points.
    const int step = std::max(1, std::min(picture.width(), picture.height()) / 64);
    std::vector<int> reds;
    std::vector<int> greens;
    std::vector<int> blues;
    for (int y = step / 2; y < picture.height(); y += step) {
        for (int x = step / 2; x < picture.width(); x += step) {
            const QRgb pixel = picture.pixel(x, y);
            reds.push_back(qRed(pixel));
            greens.push_back(qGreen(pixel));
            blues.push_back(qBlue(pixel));
        }
    }
    // A picture without pixels has no median to take.
    if (reds.empty()) {
        return QColor(0, 0, 0);
    }
    const auto darkened = [](std::vector<int>& values) {
        // The median ignores the few samples that fall on stars, where a mean would be pulled
        // brighter. Each channel is taken on its own, and a middle value of 31 becomes 24 after
        // darkening.
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return static_cast<int>(*middle * 0.8);
    };
    return QColor(darkened(reds), darkened(greens), darkened(blues));
}

// How far a link or badge keeps from the object's centre.
float ObjectInsets::MarkHalf(const DsoMark& mark, float scale, float unit) {
    const float size = scale * static_cast<float>(mark.SizePx);
    // A large mark with a real outline, three points or more, is taken closer in. With a unit of
    // 30 the limit is 210 pixels: a size of 400 gives 144 with an outline and 221 without, and
    // sizes up to 60 give the least value, 51.
    if (size >= 7 * unit && mark.Outline.size() > 2) {
        return 0.36F * size;
    }
    return std::max(0.5F * size + 0.7F * unit, 1.7F * unit);
}

// Puts the badge up and to the left of the mark, then pulls it back until it lies wholly on the
// picture. With a mark radius of 51 and a badge radius of 34.5, an x of 500 gives 409.3, and an x
// of 20 is held at 34.5 when the picture starts at 0.
QPointF ObjectInsets::BadgeBeside(QPointF point, float markRadius, float badgeRadius, const InsetRect& picture) {
    const auto held = [&](double value, float low, float high) {
        // std::clamp is undefined if the bounds cross, which happens on a picture narrower than
        // the badge; the middle is taken then.
        return low <= high ? std::clamp(value, static_cast<double>(low), static_cast<double>(high))
                           : (static_cast<double>(low) + high) / 2;
    };
    return {held(point.x() - markRadius - 1.15 * badgeRadius, picture.Left + badgeRadius, picture.Right - badgeRadius),
            held(point.y() - markRadius - 1.15 * badgeRadius, picture.Top + badgeRadius,
                 picture.Bottom - badgeRadius)};
}

QString ObjectInsets::Fit(const QString& text, const QFont& font, double spacing, double width) {
    if (PictureAnnotations::Measure(font, text, spacing) <= width) {
        return text;
    }
    const QString ellipsis = QStringLiteral("\u2026");
    // Drops one character at a time from the end and measures again with the ellipsis on, keeping
    // at least two characters.
    for (qsizetype n = text.size() - 1; n >= 2; --n) {
        QString shorter = text.left(n);
        // Removes spaces before the ellipsis, so "Ring Nebula" is cut to "Ring…" and not to "Ring
        // …".
        while (!shorter.isEmpty() && shorter.back().isSpace()) {
            shorter.chop(1);
        }
        shorter += ellipsis;
        if (PictureAnnotations::Measure(font, shorter, spacing) <= width) {
            return shorter;
        }
    }
    // Returned even if it is wider than asked, so a text that does not fit is never shown as
    // nothing.
    return ellipsis;
}

} // namespace halvorn::app
