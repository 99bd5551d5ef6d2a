/*
 * Draws a decorative frame around a picture's place on a painter, with title, subtitle, sky notes
 * and logo. LayoutOf comes first: it measures the fonts and fixes the margins, and Draw needs that
 * same layout so that the room reserved and the text placed agree. Draw paints the frame, clears
 * the picture's window unless the style draws on the picture itself, and then adds notes, text and
 * logo. Lengths are multiples of the layout's Unit, a hundredth of the picture's longer side, so
 * the proportions hold at different picture sizes. The only state is a measuring image, one per
 * thread.
 */
#include "decorations/PictureFrame.h"

#include "decorations/PictureAnnotations.h"
#include "decorations/SoftShadow.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr std::array<PictureFrame::NamedStyle, 5> StyleTable{{
    {FrameStyle::Gallery, "Gallery mat"},
    {FrameStyle::Museum, "Museum frame"},
    {FrameStyle::Instant, "Instant print"},
    {FrameStyle::Caption, "Caption band"},
    {FrameStyle::Overlay, "Title on the picture"},
}};

constexpr std::array<PictureFrame::NamedPlace, 6> PlaceTable{{
    {LogoPlace::BottomRight, "Picture, bottom right"},
    {LogoPlace::BottomLeft, "Picture, bottom left"},
    {LogoPlace::TopRight, "Picture, top right"},
    {LogoPlace::TopLeft, "Picture, top left"},
    {LogoPlace::FrameBelowRight, "Frame, below right"},
    {LogoPlace::FrameBelowLeft, "Frame, below left"},
}};

// The hex values carry no leading "#", because ColourOf adds it.
constexpr std::array<PictureFrame::NamedColour, 13> ColourTable{{
    {"Black", "0A0A0C"},
    {"Charcoal", "1D1F24"},
    {"Slate", "2C3542"},
    {"Midnight", "0F1A2E"},
    {"Graphite", "45474C"},
    {"Warm grey", "B5AEA2"},
    {"Silver", "C3C9D1"},
    {"Ivory", "F3EEE2"},
    {"White", "FFFFFF"},
    {"Gold", "C9A55C"},
    {"Copper", "B87340"},
    {"Sky blue", "86B6E8"},
    {"Rose", "D98C95"},
}};

constexpr std::array<const char*, 8> SerifTable{"Cinzel",          "Playfair Display", "Cambria",      "Baskerville",
                                                "Times New Roman", "Liberation Serif", "DejaVu Serif", "C059"};
constexpr std::array<const char*, 12> SansTable{"Montserrat",   "Inter",      "Lato",        "Helvetica Neue",
                                                "Segoe UI",     "Avenir Next", "Calibri",    "Adwaita Sans",
                                                "Cantarell",    "Liberation Sans", "DejaVu Sans", "Arial"};

// Text of spaces alone counts as blank, so LayoutOf reserves no room for it. DrawText trims the
// same way before drawing.
bool Blank(const std::string& text) {
    return QString::fromStdString(text).trimmed().isEmpty();
}

// A 96-dpi device for measuring text, one per thread (painting devices are not shared between threads).
const QImage& MeasuringDevice() {
    // Built on a thread's first call and kept until that thread ends. One pixel is enough, since
    // only its dots per metre matter to the font metrics.
    thread_local const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(SoftShadow::PictureDotsPerMeter);
        image.setDotsPerMeterY(SoftShadow::PictureDotsPerMeter);
        return image;
    }();
    return device;
}

// Without a pen the polygon ends exactly at its corners, so neighbouring polygons that share an
// edge do not overlap by an outline.
void FillPolygon(QPainter& painter, std::initializer_list<QPointF> corners, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF(QList<QPointF>(corners)));
}

// The pen is centred on the rectangle's edge, half its width falling on each side, and callers
// allow for that in the rectangle they pass. The miter join keeps the corners square.
void Stroke(QPainter& painter, const QRectF& rect, const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

void Shadow(QPainter& painter, const QRectF& picture, double unit, const QColor& frame) {
    // A light frame gets the fainter shadow. Ivory F3EEE2 sums to 243 + 238 + 226 = 707 and takes
    // alpha 70, while 0A0A0C sums to 32 and takes 140.
    const int alpha = frame.red() + frame.green() + frame.blue() > 380 ? 70 : 140;
    // The shape starts below the picture's top and ends below its bottom, which makes the shadow
    // fall downwards. What lies under the picture itself is cleared later in Draw.
    const QRectF shape(QPointF(picture.left(), picture.top() + 0.35 * unit),
                       QPointF(picture.right(), picture.bottom() + 0.55 * unit));
    SoftShadow::Draw(painter, shape, 0.9 * unit, QColor(0, 0, 0, alpha), {}, [&](QPainter& mask) {
        mask.fillRect(shape, Qt::white);
    });
}

// The sign of s picks the direction: 0.25 goes a quarter of the way to white, and -0.22 goes 22
// percent of the way to black.
QColor Shade(const QColor& base, double s) {
    return s >= 0 ? PictureFrame::Mix(base, Qt::white, s) : PictureFrame::Mix(base, Qt::black, -s);
}

// Four trapezoids fill the ring between the rectangles and meet along the corner diagonals. The
// top is lightest, then the left, the right and the bottom, as if light came from above left.
void Bevel(QPainter& painter, const QRectF& inner, const QRectF& outer, const QColor& base) {
    const QRectF& i = inner;
    const QRectF& o = outer;
    FillPolygon(painter, {o.topLeft(), o.topRight(), i.topRight(), i.topLeft()}, Shade(base, 0.25));
    FillPolygon(painter, {o.topLeft(), i.topLeft(), i.bottomLeft(), o.bottomLeft()}, Shade(base, 0.10));
    FillPolygon(painter, {o.topRight(), o.bottomRight(), i.bottomRight(), i.topRight()}, Shade(base, -0.12));
    FillPolygon(painter, {o.bottomLeft(), i.bottomLeft(), i.bottomRight(), o.bottomRight()}, Shade(base, -0.22));
}

// Paints the frame and its lines only. Fills may run across the picture's rectangle, because Draw
// clears that window afterwards. Overlay is the exception: its window is not cleared, so whatever
// it paints there stays.
void StyleDrawing(QPainter& painter, const FrameLook& look, const PictureFrame::Layout& layout, const QRectF& whole,
                  const QRectF& picture) {
    const double u = layout.Unit;
    const QColor frame = PictureFrame::ColourOf(look.FrameHex, 255);
    const QColor line = PictureFrame::ColourOf(look.LineHex, 255);
    painter.setPen(Qt::NoPen);
    switch (look.Style) {
    case FrameStyle::Gallery: {
        QLinearGradient shade(0, 0, 0, whole.height());
        shade.setColorAt(0, PictureFrame::Mix(frame, Qt::white, 0.035));
        shade.setColorAt(1, PictureFrame::Mix(frame, Qt::black, 0.04));
        painter.fillRect(whole, shade);
        Shadow(painter, picture, u, frame);
        // At BorderWidth 1 the line runs 1.1 units outside the picture, well within the 7-unit
        // margin LayoutOf gives. The clamp stops it growing further once BorderWidth passes 1.5.
        const double inset = std::clamp(look.BorderWidth, 0.4, 1.5) * 1.1 * u;
        Stroke(painter, PictureFrame::Inflate(picture, inset), line, 0.13 * u);
        break;
    }
    case FrameStyle::Museum: {
        painter.fillRect(whole, frame);
        // LayoutOf adds the same 1.6 units to the side margin, whatever the border width, so the
        // two figures have to change together.
        const QRectF moulding = PictureFrame::Inflate(whole, -1.6 * u);
        QPainterPath band;
        // Points inside both rectangles are crossed twice and stay unfilled, which leaves just the
        // outer band.
        band.setFillRule(Qt::OddEvenFill);
        band.addRect(whole);
        band.addRect(moulding);
        QLinearGradient shade(whole.topLeft(), whole.bottomRight());
        shade.setColorAt(0, PictureFrame::Mix(frame, Qt::white, 0.22));
        shade.setColorAt(1, PictureFrame::Mix(frame, Qt::black, 0.45));
        painter.fillPath(band, shade);
        Stroke(painter, moulding, PictureFrame::Mix(frame, Qt::black, 0.6), 0.12 * u);
        // The inset of 0.06 units is half the stroke's 0.12, so the line's outer edge falls on the
        // canvas edge and none of it is cut off.
        Stroke(painter, PictureFrame::Inflate(whole, -0.06 * u), PictureFrame::Mix(frame, Qt::white, 0.3), 0.12 * u);
        Bevel(painter, picture, PictureFrame::Inflate(picture, 0.55 * u), line);
        break;
    }
    case FrameStyle::Instant:
        painter.fillRect(whole, frame);
        // Moving out by half the line's width puts its inner edge on the picture's edge, so
        // clearing the window takes nothing from the line.
        Stroke(painter, PictureFrame::Inflate(picture, 0.05 * u), PictureFrame::Mix(frame, Qt::black, 0.18), 0.1 * u);
        break;
    case FrameStyle::Caption:
        // This style has no side or top margins, so only the band below is filled. The 0.22-unit
        // strip at its top is the part TextPlaceOf leaves out when it centres the text.
        painter.fillRect(QRectF(QPointF(0, picture.bottom()), whole.bottomRight()), frame);
        painter.fillRect(QRectF(QPointF(0, picture.bottom()), QPointF(whole.right(), picture.bottom() + 0.22 * u)),
                         line);
        break;
    case FrameStyle::Overlay: {
        if (layout.TextHeight > 0) {
            // With text 6 units high the scrim starts (6 + 9) * 1.6 = 24 units above the picture's
            // bottom, while the text starts 11 above it. The middle stop lies 10.8 units up, so
            // the colour is already at alpha 110 about where the text begins.
            const double top = picture.bottom() - (layout.TextHeight + 9 * u) * 1.6;
            QLinearGradient scrim(0, top, 0, picture.bottom());
            QColor stop = frame;
            stop.setAlpha(0);
            scrim.setColorAt(0, stop);
            stop.setAlpha(110);
            scrim.setColorAt(0.55, stop);
            stop.setAlpha(190);
            scrim.setColorAt(1, stop);
            painter.fillRect(QRectF(QPointF(picture.left(), top), picture.bottomRight()), scrim);
        }
        // A border width near zero means no keyline. Otherwise the negative inflation puts it
        // inside the picture, 2.6 units from the edge at width 1.
        if (look.BorderWidth > 0.05) {
            QColor keyline = line;
            keyline.setAlpha(170);
            const double k2 = std::clamp(look.BorderWidth, 0.2, 2.0);
            Stroke(painter, PictureFrame::Inflate(picture, -2.6 * u * k2), keyline, 0.11 * u);
        }
        break;
    }
    }
}

// The horizontal range and the top of the text block, by style.
struct TextPlace {
    double Left;
    double Right;
    double Top;
};

TextPlace TextPlaceOf(FrameStyle style, const PictureFrame::Layout& layout, const QRectF& picture) {
    const double u = layout.Unit;
    const double bottom = layout.Margins.Bottom;
    const double height = layout.TextHeight;
    switch (style) {
    case FrameStyle::Gallery:
    case FrameStyle::Museum:
        // A factor below one half sets the block slightly above the middle. With a 20-unit margin
        // and text 6 high, 6.44 units stay above it and 7.56 below.
        return {picture.left(), picture.right(), picture.bottom() + (bottom - height) * 0.46};
    case FrameStyle::Instant:
        return {picture.left() + 1.5 * u, picture.right() - 1.5 * u, picture.bottom() + (bottom - height) * 0.5};
    case FrameStyle::Caption:
        return {picture.left() + 3.5 * u, picture.right() - 3.5 * u,
                picture.bottom() + 0.22 * u + (bottom - 0.22 * u - height) * 0.5};
    case FrameStyle::Overlay:
        break;
    }
    // Reached by Overlay: the block lies inside the picture, its bottom 5 units above the
    // picture's, where the other styles place it below the picture.
    return {picture.left() + 5 * u, picture.right() - 5 * u, picture.bottom() - 5 * u - height};
}

// Places the lines from the heights LayoutOf measured. Widths are not checked here: Line shrinks a
// text that is too long for the range it gets.
void DrawText(QPainter& painter, const FrameLook& look, const PictureFrame::Layout& layout, const QRectF& picture) {
    if (layout.TextHeight <= 0) {
        return;
    }
    const TextPlace place = TextPlaceOf(look.Style, layout, picture);
    const QColor text = PictureFrame::ColourOf(look.TextHex, 255);
    const bool onPicture = look.Style == FrameStyle::Overlay;
    // With no title, the subtitle moves up to the top of the block.
    double second = place.Top;
    if (layout.HasTitle) {
        QString title = QString::fromStdString(look.Title).trimmed();
        if (look.SpacedTitle) {
            title = QLocale().toUpper(title);
        }
        PictureFrame::Line(painter, {.Text = title,
                                     .Typeface = PictureFrame::TypefaceOf(QString::fromStdString(look.TitleFont), true),
                                     .Size = layout.TitleSize,
                                     .Tracking = look.SpacedTitle ? 0.22 * layout.TitleSize : 0,
                                     .Colour = text,
                                     .Left = place.Left,
                                     .Right = place.Right,
                                     .Baseline = place.Top + layout.TitleAscent,
                                     .Align = look.Align,
                                     .OnPicture = onPicture,
                                     .Unit = layout.Unit});
        // Adds up the same parts as TextHeight in LayoutOf, with the gap only between two lines. A
        // change to one sum needs the same change in the other, or the block no longer fits its
        // margin.
        second = place.Top + layout.TitleLineHeight + (layout.HasSubtitle ? layout.LineGap : 0);
    }
    if (layout.HasSubtitle) {
        QColor softer = text;
        softer.setAlpha(205);
        PictureFrame::Line(painter,
                           {.Text = QString::fromStdString(look.Subtitle).trimmed(),
                            .Typeface = PictureFrame::TypefaceOf(QString::fromStdString(look.SubtitleFont), false),
                            .Size = layout.SubtitleSize,
                            .Tracking = 0.06 * layout.SubtitleSize,
                            .Colour = softer,
                            .Left = place.Left,
                            .Right = place.Right,
                            .Baseline = second + layout.SubtitleAscent,
                            .Align = look.Align,
                            .OnPicture = onPicture,
                            .Unit = layout.Unit});
    }
}

// Has to measure the way Line draws. Untracked text is drawn whole, so kerning and ligatures
// count; tracked text is drawn element by element and is summed that way. Four elements have three
// gaps, so a tracking of 2 adds 6. The list must not be empty when there is tracking, which
// FitLine ensures.
double WidthOf(const QStringList& elements, const QString& text, const QFont& font, double tracking) {
    const QFontMetricsF metrics = PictureFrame::MetricsOf(font);
    if (tracking == 0) {
        return metrics.horizontalAdvance(text);
    }
    double width = 0;
    for (const QString& element : elements) {
        width += metrics.horizontalAdvance(element);
    }
    return width + static_cast<double>(elements.size() - 1) * tracking;
}

} // namespace

// Measuring against the fixed 96-dpi image keeps the layout independent of the screen and of the
// device finally painted on.
QFontMetricsF PictureFrame::MetricsOf(const QFont& font) {
    return QFontMetricsF(font, &MeasuringDevice());
}

// Splits into user-visible characters, so that tracking never parts a letter from its accent: "e"
// followed by a combining acute is two QChars but one element. Empty text gives an empty list.
QStringList PictureFrame::ElementsOf(const QString& text) {
    QStringList elements;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start) {
            elements.push_back(text.mid(start, end - start));
        }
        start = end;
    }
    return elements;
}

// This span, like those of the four methods below it, looks straight into a constant table. It
// copies nothing and stays valid while the program runs.
std::span<const PictureFrame::NamedStyle> PictureFrame::Styles() {
    return StyleTable;
}

std::span<const PictureFrame::NamedPlace> PictureFrame::LogoPlaces() {
    return PlaceTable;
}

std::span<const PictureFrame::NamedColour> PictureFrame::Colours() {
    return ColourTable;
}

std::span<const char* const> PictureFrame::SerifFonts() {
    return SerifTable;
}

std::span<const char* const> PictureFrame::SansFonts() {
    return SansTable;
}

PictureFrame::StyleDefaults PictureFrame::DefaultsOf(FrameStyle style) {
    switch (style) {
    case FrameStyle::Gallery:
        return {"0A0A0C", "C9A55C", "F3EEE2", 1, true};
    case FrameStyle::Museum:
        return {"1D1F24", "F3EEE2", "F3EEE2", 1, true};
    case FrameStyle::Instant:
        return {"F3EEE2", "B5AEA2", "1D1F24", 0, false};
    case FrameStyle::Caption:
        return {"0A0A0C", "C9A55C", "FFFFFF", 0, false};
    case FrameStyle::Overlay:
        break;
    }
    // Overlay's values, and also the answer for a value outside the enumeration.
    return {"0A0A0C", "FFFFFF", "FFFFFF", 0, false};
}

// Text that does not parse gives black instead of an invalid colour. The alpha argument replaces
// whatever alpha the text carried.
QColor PictureFrame::ColourOf(const std::string& hex, int alpha) {
    QColor colour = QColor::fromString(QStringLiteral("#") + QString::fromStdString(hex));
    if (!colour.isValid()) {
        colour = Qt::black;
    }
    colour.setAlpha(alpha);
    return colour;
}

// Blends red, green and blue and keeps the alpha of a. From 10 towards 255 at 0.22 a channel
// becomes 10 + 53.9, rounded to 64. Nothing clamps t, so it has to lie within 0 .. 1 for the
// channels to stay in range.
QColor PictureFrame::Mix(const QColor& a, const QColor& b, double t) {
    const auto channel = [t](int from, int to) {
        return static_cast<int>(std::nearbyint(from + (to - from) * t));
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()), a.alpha());
}

// A negative amount shrinks the rectangle, which is how lines inside an edge are placed.
QRectF PictureFrame::Inflate(const QRectF& rect, double by) {
    return rect.adjusted(-by, -by, by, by);
}

PictureFrame::Layout PictureFrame::LayoutOf(const FrameLook& look, int width, int height) {
    Layout layout;
    // A 6000 by 4000 picture has a unit of 60, so a title at TextSize 1 is 180 high. Using the
    // longer side gives the same unit when the picture is turned upright.
    const double u = std::max(width, height) / 100.0;
    const double k = std::clamp(look.TextSize, 0.3, 3.0);
    const double b = std::clamp(look.BorderWidth, 0.0, 3.0);
    layout.Unit = u;
    layout.TitleSize = 3 * u * k;
    layout.SubtitleSize = 1.45 * u * k;
    layout.LineGap = 0.9 * u * k;
    const QFontMetricsF title = PictureFrame::MetricsOf(Sized(TypefaceOf(QString::fromStdString(look.TitleFont), true), layout.TitleSize));
    const QFontMetricsF second =
        PictureFrame::MetricsOf(Sized(TypefaceOf(QString::fromStdString(look.SubtitleFont), false), layout.SubtitleSize));
    // Line heights come from the font alone, not from the words. A title that Line later shrinks
    // to fit still has its full height reserved.
    layout.TitleAscent = title.ascent();
    layout.TitleLineHeight = title.ascent() + title.descent();
    layout.SubtitleAscent = second.ascent();
    layout.SubtitleLineHeight = second.ascent() + second.descent();
    layout.HasTitle = !Blank(look.Title);
    layout.HasSubtitle = !Blank(look.Subtitle);
    const double th = (layout.HasTitle ? layout.TitleLineHeight : 0) +
                      (layout.HasTitle && layout.HasSubtitle ? layout.LineGap : 0) +
                      (layout.HasSubtitle ? layout.SubtitleLineHeight : 0);
    layout.TextHeight = th;
    double side = 0;
    double bottom = 0;
    // At u = 60 and b = 1, Gallery without text gets sides of 420 and a bottom of 420 + 72 = 492.
    // Instant keeps at least 12 units below even with no text, and its border width changes only
    // the other sides. Caption without text gets no margins, and Overlay gets none at all.
    switch (look.Style) {
    case FrameStyle::Gallery:
        side = 7 * u * b;
        bottom = side + (th > 0 ? 3.5 * u + th : 1.2 * u * b);
        break;
    case FrameStyle::Museum:
        side = 9 * u * b + 1.6 * u;
        bottom = side + (th > 0 ? 3.5 * u + th : u * b);
        break;
    case FrameStyle::Instant:
        side = 3.5 * u * b;
        bottom = std::max(12 * u, 6 * u + th);
        break;
    case FrameStyle::Caption:
        bottom = th > 0 ? th + 4.5 * u : 0;
        break;
    case FrameStyle::Overlay:
        break;
    }
    // Whole margins put the picture on pixel boundaries, so the window Draw clears without
    // antialiasing matches it exactly.
    side = std::nearbyint(side);
    layout.Margins = {side, side, side, std::nearbyint(bottom)};
    return layout;
}

// The layout has to come from LayoutOf with the same look, width and height. The canvas is the
// picture plus its margins, with the origin at the frame's top left corner. The painter's state is
// restored at the end.
void PictureFrame::Draw(QPainter& painter, const FrameLook& look, int width, int height, const Layout& layout) {
    const FrameMargins& m = layout.Margins;
    const QRectF whole(0, 0, width + m.Left + m.Right, height + m.Top + m.Bottom);
    const QRectF picture(m.Left, m.Top, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    StyleDrawing(painter, look, layout, whole, picture);
    if (look.Style != FrameStyle::Overlay) {
        // The picture shows through the frame's window: the fills and the shadow stay only outside it.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Clear sets colour and alpha to zero, so the target needs an alpha channel for the window
        // to be see-through. Notes, text and logo must come after this step, or those parts over
        // the picture would be wiped. Overlay skips it to keep its scrim and keyline.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(picture, Qt::transparent);
        painter.restore();
    }
    if (look.Notes) {
        PictureAnnotations::Draw(painter, *look.Notes, picture,
                                 TypefaceOf(QString::fromStdString(look.Notes->Font), false));
    }
    DrawText(painter, look, layout, picture);
    if (look.Logo) {
        DrawLogo(painter, *look.Logo, layout, picture);
    }
    painter.restore();
}

// Gives the size and tracking at which the line fits between Left and Right. It only ever shrinks:
// a line with room to spare keeps its size.
PictureFrame::LineFit PictureFrame::FitLine(const LineText& line) {
    const QStringList elements = ElementsOf(line.Text);
    LineFit fit{.Width = 0, .Size = line.Size, .Tracking = line.Tracking};
    if (elements.isEmpty()) {
        return fit;
    }
    fit.Width = WidthOf(elements, line.Text, Sized(line.Typeface, fit.Size), fit.Tracking);
    const double room = line.Right - line.Left;
    if (fit.Width > room && fit.Width > 0) {
        const double shrink = room / fit.Width;
        fit.Size *= shrink;
        fit.Tracking *= shrink;
        fit.Width = WidthOf(elements, line.Text, Sized(line.Typeface, fit.Size), fit.Tracking);
    }
    return fit;
}

void PictureFrame::Line(QPainter& painter, const LineText& line) {
    const QStringList elements = ElementsOf(line.Text);
    if (elements.isEmpty()) {
        return;
    }
    const LineFit fit = FitLine(line);
    const QFont font = Sized(line.Typeface, fit.Size);
    const double x = line.Align == 0   ? line.Left
                     : line.Align == 2 ? line.Right - fit.Width
                                       : (line.Left + line.Right - fit.Width) / 2;
    // Used for the shadow's mask and for the visible text, so both put their glyphs in the same
    // places.
    const auto draw = [&](QPainter& target) {
        target.setFont(font);
        if (fit.Tracking == 0) {
            target.drawText(QPointF(x, line.Baseline), line.Text);
            return;
        }
        const QFontMetricsF metrics = MetricsOf(font);
        double at = x;
        for (const QString& element : elements) {
            target.drawText(QPointF(at, line.Baseline), element);
            // The same advance plus tracking that WidthOf sums, so the last element ends at x +
            // fit.Width.
            at += metrics.horizontalAdvance(element) + fit.Tracking;
        }
    };
    // Drawn before the text, so the soft shadow lies behind the letters. Text on the frame itself
    // goes without one.
    if (line.OnPicture) {
        const QFontMetricsF metrics = MetricsOf(font);
        const QRectF area(x, line.Baseline - metrics.ascent(), fit.Width, metrics.ascent() + metrics.descent());
        SoftShadow::Draw(painter, area, 0.35 * line.Unit, QColor(0, 0, 0, 170), QPointF(0, 0.12 * line.Unit),
                         [&](QPainter& mask) {
                             mask.setPen(Qt::white);
                             draw(mask);
                         });
    }
    painter.setPen(line.Colour);
    draw(painter);
}

} // namespace halvorn::app
