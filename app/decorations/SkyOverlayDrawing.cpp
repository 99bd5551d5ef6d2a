/*
 * Paints sky annotations over a displayed picture and finds what lies under the pointer. Paint
 * works out the visible part of the picture, draws the marks either directly or through a horizon
 * mask, and then adds the guide, the compass and the hover card unmasked on top. Drawing and hover
 * search share Map, Scale and Shown, so the pointer finds marks where they were painted and only
 * those the density lets through. Within one pass, a Canvas remembers the rectangles its texts
 * have taken; the first text to claim a place keeps it, so the order of drawing is also the order
 * of priority.
 */
#include "decorations/SkyOverlayDrawing.h"


#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPen>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace halvorn::app {

namespace {

constexpr double OutlinedBelow = 0.35; // label box strength under which boxed text is outlined too
constexpr double BoxedAbove = 0.02;    // label box strength over which a box is drawn

// Whether a layer point lies inside the rectangle widened by `margin`, edges included.
bool Near(const QRectF& rect, const QPointF& point, double margin) {
    return point.x() >= rect.left() - margin && point.x() <= rect.right() + margin &&
           point.y() >= rect.top() - margin && point.y() <= rect.bottom() + margin;
}

// Touching edges do not overlap.
bool Overlaps(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

QFont Sized(QFont font, double size) {
    // Qt accepts only pixel sizes above zero, so a size that rounds to 0 becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return font;
}

// Text with its top-left corner at `at`: its glyphs' outline stroked first when asked, so it reads on bright sky.
void Text(QPainter& painter, const QString& text, const QPointF& at, const QFont& font, const QColor& colour,
          const QPen* outline) {
    // Qt places text by its baseline, so the ascent is added to turn the top-left corner into a
    // baseline point. The outline and the filled text must share this point or they would drift
    // apart.
    const QPointF baseline(at.x(), at.y() + QFontMetricsF(font).ascent());
    if (outline != nullptr) {
        QPainterPath glyphs;
        glyphs.addText(baseline, font, text);
        if (!glyphs.isEmpty()) {
            painter.strokePath(glyphs, *outline);
        }
    }
    // The fill comes after the outline and covers the half of the stroke that falls inside the
    // glyphs, so letters keep their full shape.
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(baseline, text);
}

// Drawing helpers and the list of taken places for one pass. It keeps references to the painter,
// the view and the look, so it must not outlive the call that made it.
class Canvas {
public:
    Canvas(QPainter& painter, const SkyOverlayDrawing::View& view, const QRectF& visible)
        : m_painter(painter), m_view(view), m_look(SkyOverlayDrawing::LookOf(view)), m_visible(visible) {}

    const SkyLook& Look() const { return m_look; }
    QPointF Map(const PixelPoint& point) const { return SkyOverlayDrawing::Map(m_view, point.X, point.Y); }

    void Polyline(const std::vector<PixelPoint>& points, const QPen& pen, bool closed) {
        if (points.size() < 2) {
            return;
        }
        // Points arrive in sensor pixels and are mapped one by one; the pen's width is in layer
        // units, so lines keep their thickness at any zoom.
        QPainterPath path(Map(points.front()));
        for (std::size_t i = 1; i < points.size(); ++i) {
            path.lineTo(Map(points[i]));
        }
        if (closed) {
            path.closeSubpath();
        }
        m_painter.strokePath(path, pen);
    }

    // Centre and radius are in layer units, already mapped. The painter's pen and brush stay
    // changed afterwards, so callers set their own before drawing anything else.
    void Ring(const QPointF& centre, double radius, const QColor& colour, double width) {
        m_painter.setPen(QPen(colour, width));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawEllipse(centre, radius, radius);
    }

    // Whether no place already taken overlaps the rectangle.
    bool IsFree(const QRectF& rect) const {
        if (std::any_of(m_placed.begin(), m_placed.end(),
                        [&](const SkyOverlayDrawing::Placed& placed) { return Overlaps(placed.Box, rect); })) {
            return false;
        }
        return true;
    }
    void Take(const QString& text, const QRectF& rect) { m_placed.push_back({text, rect}); }

    // A label at its top-left point unless it would cover one already placed or miss the visible picture; with a
    // box, on a rounded box of the look's strength, outlined only while the box is faint.
    void Label(const QString& text, const QPointF& at, const QColor& colour, double size, bool box) {
        const QFont font = Sized(m_look.Typeface, size);
        const QFontMetricsF metrics(font);
        // The claimed place is the text's box widened by 2 on each side, and the same rectangle is
        // drawn as the label's box: a text of 60 by 15 claims 64 by 19.
        const QRectF claimed =
            QRectF(at, QSizeF(metrics.horizontalAdvance(text), metrics.height())).adjusted(-2, -2, 2, 2);
        // A label off the visible picture takes no place a later one could use.
        if (!Overlaps(claimed, m_visible) || !IsFree(claimed)) {
            return;
        }
        Take(text, claimed);
        if (box) {
            Box(claimed);
            // With a strength from 0.35 the box alone carries the text. Between 0.02 and 0.35 the
            // text gets both box and outline, and up to 0.02 Box draws nothing, so only the
            // outline is left.
            if (m_look.LabelOpacity >= OutlinedBelow) {
                Text(m_painter, text, at, font, colour, nullptr);
                return;
            }
        }
        Text(m_painter, text, at, font, colour, &m_look.OutlinePen);
    }

    void Box(const QRectF& rect) {
        if (m_look.LabelOpacity > BoxedAbove) {
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(m_look.LabelBackground);
            m_painter.drawRoundedRect(rect, 3, 3);
        }
    }

    // Moves the list out, so this is the last call on a canvas: later labels would no longer see
    // the places taken before.
    std::vector<SkyOverlayDrawing::Placed> TakePlaced() { return std::move(m_placed); }

private:
    QPainter& m_painter;
    const SkyOverlayDrawing::View& m_view;
    const SkyLook& m_look;
    QRectF m_visible;
    std::vector<SkyOverlayDrawing::Placed> m_placed;
};

// A constellation name placed among the labels, drawn after them.
struct QueuedName {
    QString Text;
    QPointF At;
    QFont Font;
    double Opacity;
};

void Grid(Canvas& canvas, QPainter& painter, const SkyOverlayDrawing::View& view, const QRectF& visible) {
    const SkyLook& look = canvas.Look();
    // Qt measures dash lengths in pen widths; with a width of 1 the pattern is 2 units on and 2
    // off.
    QPen pen(look.Grid, 1, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({2, 2});
    pen.setDashOffset(1);
    painter.save();
    painter.setOpacity(0.55);
    for (const GridLine& line : view.Annotations->Grid) {
        canvas.Polyline(line.Points, pen, false);
    }
    painter.restore();
    // Labels follow in a second loop, after the restore, so they are drawn at the painter's own
    // opacity and no grid line crosses them.
    for (const GridLine& line : view.Annotations->Grid) {
        const QPointF anchor = SkyOverlayDrawing::Map(view, line.LabelX, line.LabelY);
        // A label whose anchor lies beyond the top edge (right ascension) or the left edge (the
        // others) is pulled back to that edge. With the visible top at 0, an anchor at y = -40
        // gives a label at y = 3. Label still drops it if it misses the picture in the other
        // direction.
        const QPointF at = line.IsRightAscension ? QPointF(anchor.x() + 3, std::max(anchor.y(), visible.top()) + 3)
                                                 : QPointF(std::max(anchor.x(), visible.left()) + 4, anchor.y() - 15);
        canvas.Label(QString::fromStdString(line.Label), at, look.Grid, 11 * look.TextScale, false);
    }
}

// Draws the figures and their stars now, but only reserves places for the names and returns them.
// The reservation keeps later object and star labels away, and Names paints the texts once those
// labels are drawn.
std::vector<QueuedName> Constellations(Canvas& canvas, QPainter& painter, const SkyOverlayDrawing::View& view,
                                       const QRectF& visible) {
    const SkyLook& look = canvas.Look();
    const QPen glow(look.LinesGlow, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen line(look.Lines, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const auto& figures = view.Annotations->Constellations;
    for (const ConstellationMark& figure : figures) {
        for (const auto& points : figure.Lines) {
            // The wide glow goes first so that the thin line lies on top of it.
            canvas.Polyline(points, glow, false);
            canvas.Polyline(points, line, false);
        }
    }
    for (const ConstellationMark& figure : figures) {
        for (const PixelPoint& star : figure.Stars) {
            const QPointF at = canvas.Map(star);
            // The margin of 8 exceeds the ring's radius of 4.6, so a star just outside the edge
            // still shows the part of its ring that reaches in.
            if (!Near(visible, at, 8)) {
                continue;
            }
            // Plain white: the night map leaves the figure's stars as they are.
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(at, 1.7, 1.7);
            canvas.Ring(at, 4.6, look.FigureStarRing, 1);
        }
    }
    std::vector<std::size_t> order(figures.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Names claim places in this order, so where two collide the figure with the larger Visible
    // keeps its name. The stable sort leaves equal figures in their listed order, which keeps the
    // winner the same from one paint to the next.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return figures[a].Visible > figures[b].Visible; });
    std::vector<QueuedName> names;
    for (const std::size_t i : order) {
        const ConstellationMark& figure = figures[i];
        const QPointF anchor = canvas.Map(figure.LabelAt);
        if (!Near(visible, anchor, 0)) {
            continue;
        }
        // The size grows from 13 to 21 with Visible and stops growing at about 0.71, before the
        // text scale is applied. Visible = 0.5 gives 0.7 * 8 + 13 = 18.6, rounded to 19 at scale
        // 1.
        const double size = std::nearbyint((std::min(1.0, 1.4 * figure.Visible) * 8 + 13) * look.TextScale);
        QFont font = look.ItalicTypeface;
        font.setPixelSize(std::max(1, static_cast<int>(size)));
        const QString name = QString::fromStdString(figure.Name);
        const QFontMetricsF metrics(font);
        const double w = metrics.horizontalAdvance(name);
        // The place is centred on the anchor, with 4 spare on either side and a height taken from
        // the font size instead of the metrics. A name that finds it occupied is left out, not
        // moved.
        const QRectF claimed(anchor.x() - w / 2 - 4, anchor.y() - 0.7 * size, w + 8, 1.4 * size);
        if (!canvas.IsFree(claimed)) {
            continue;
        }
        canvas.Take(name, claimed);
        // Stores the top-left corner that Text expects, and an opacity from 0.7 up to 1, reached
        // at Visible = 0.5; Visible = 0.25 gives 0.5 * 0.3 + 0.7 = 0.85.
        names.push_back({name, QPointF(anchor.x() - w / 2, anchor.y() - metrics.height() / 2), font,
                         std::min(1.0, 2 * figure.Visible) * 0.3 + 0.7});
    }
    return names;
}

// Paints the reserved names without asking IsFree, since each would collide with its own
// reservation.
void Names(Canvas& canvas, QPainter& painter, const std::vector<QueuedName>& names) {
    const SkyLook& look = canvas.Look();
    for (const QueuedName& name : names) {
        painter.save();
        // Multiplies into the painter's current opacity instead of replacing it, and the save and
        // restore keep one name's fading from carrying over to the next.
        painter.setOpacity(painter.opacity() * name.Opacity);
        const QFontMetricsF metrics(name.Font);
        canvas.Box(QRectF(name.At, QSizeF(metrics.horizontalAdvance(name.Text), metrics.height()))
                       .adjusted(-2, -2, 2, 2));
        Text(painter, name.Text, name.At, name.Font, look.Names,
             look.LabelOpacity < OutlinedBelow ? &look.OutlinePen : nullptr);
        painter.restore();
    }
}

// North and east on the picture: two arms from the centre with their letters, on a shaded disc; nothing when the
// visible picture is too small to hold it.
void Compass(QPainter& painter, const SkyLook& look, const CompassVectors& compass, const QPointF& centre,
             const QRectF& visible) {
    if (visible.width() < 160 || visible.height() < 160) {
        return;
    }
    painter.setPen(QPen(look.CompassRim, 1));
    painter.setBrush(look.CompassDisc);
    painter.drawEllipse(centre, 43, 43);
    painter.setFont(Sized(look.Typeface, 11));
    const auto arm = [&](double x, double y, const QColor& colour, const QString& letter) {
        // The vectors point up the sensor's rows; the layer's y runs down.
        const QPointF direction(x, -y);
        // Arm length follows the vector's length: a vector of length 1 ends 22 from the centre
        // with its letter centred at 31, inside the disc's radius of 43.
        const QPointF end = centre + 22 * direction;
        // The wider shade stroke is drawn first as a dark edge under the arm. The coloured pen set
        // after it also colours the letter, so the two strokes cannot be swapped.
        painter.setPen(QPen(look.Shade, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, end);
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, end);
        const QPointF at = centre + 31 * direction;
        painter.drawText(QRectF(at.x() - 10, at.y() - 10, 20, 20), Qt::AlignCenter, letter);
    };
    arm(compass.NorthX, compass.NorthY, look.North, QStringLiteral("N"));
    arm(compass.EastX, compass.EastY, look.East, QStringLiteral("E"));
}

struct Sexagesimal {
    int Whole = 0;
    int Minutes = 0;
    double Seconds = 0;
};

// A positive value in whole units, minutes and seconds; seconds that would show as 60.0 carry into the minutes and
// on into the whole units.
Sexagesimal Split(double value) {
    // The casts cut towards zero, so the value must not be negative; both callers see to that
    // first.
    Sexagesimal parts{.Whole = static_cast<int>(value)};
    const double minutes = (value - parts.Whole) * 60;
    parts.Minutes = static_cast<int>(minutes);
    parts.Seconds = (minutes - parts.Minutes) * 60;
    // Seconds are shown with one decimal, so 59.95 and above would print as 60.0. For 12.9999999
    // the parts are 12, 59 and 59.9996; the carry turns them into 13, 0 and 0.
    if (parts.Seconds >= 59.95) {
        parts.Seconds = 0;
        if (++parts.Minutes == 60) {
            parts.Minutes = 0;
            ++parts.Whole;
        }
    }
    return parts;
}

QString Padded(int value) {
    return QString::number(value).rightJustified(2, '0');
}

QString Seconds(double value) {
    return QString::number(value, 'f', 1).rightJustified(4, '0');
}

double Distance(const QPointF& a, const QPointF& b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QString Decimal(double value, int digits) {
    return QString::number(value, 'f', digits);
}

// "7.3′" or "1.5°": "0.#" arc minutes below a degree.
QString SizeText(double arcmin) {
    if (arcmin >= 60) {
        return Decimal(arcmin / 60, 1) + QStringLiteral("°");
    }
    // Rounds to one decimal and then cuts a trailing ".0", so 12.04 reads "12′".
    QString text = Decimal(std::round(arcmin * 10) / 10, 1);
    if (text.endsWith(QStringLiteral(".0"))) {
        text.chop(2);
    }
    return text + QStringLiteral("′");
}

} // namespace

QString SkyOverlayDrawing::Hms(double degrees) {
    // Fifteen degrees make an hour. Adding 24 between the two remainders brings negative angles
    // into range: -15 degrees is -1 hour and becomes 23. The later % 24 is still needed because
    // Split can carry 23h 59m 59.97s up to 24, which must read 00.
    const Sexagesimal parts = Split(std::fmod(std::fmod(degrees / 15, 24) + 24, 24));
    return "RA " + Padded(parts.Whole % 24) + "h " + Padded(parts.Minutes) + "m " + Seconds(parts.Seconds) + "s";
}

QString SkyOverlayDrawing::Dms(double degrees) {
    // The sign is taken from the angle itself, not from the whole degrees, so -0.5 keeps its
    // minus: "Dec −00° 30′ 00.0″".
    const Sexagesimal parts = Split(std::abs(degrees));
    const QString sign = degrees < 0 ? QString(QChar(0x2212)) : QStringLiteral("+");
    return "Dec " + sign + Padded(parts.Whole) + QStringLiteral("° ") + Padded(parts.Minutes) + QStringLiteral("′ ") +
           Seconds(parts.Seconds) + QStringLiteral("″");
}

// The nearest mark within reach supplies title and detail, while the coordinate strip is filled
// independently. Either can therefore be empty while the other is set.
SkyOverlayDrawing::HoverFound SkyOverlayDrawing::FindHover(const View& view, const QPointF& hover) {
    HoverFound found;
    if (view.Annotations == nullptr) {
        return found;
    }
    const SkyAnnotations& sky = *view.Annotations;
    const double s = Scale(view);
    double best = std::numeric_limits<double>::max();
    if (view.ShowObjects) {
        // The same count as in PaintMarks, so an object thinned out by the density cannot be
        // hovered.
        const int shown = std::min(Shown(sky.Objects.size(), view.Density, true), static_cast<int>(sky.Objects.size()));
        for (int i = 0; i < shown; ++i) {
            const DsoMark& object = sky.Objects[static_cast<std::size_t>(i)];
            const QPointF at = Map(view, object.X, object.Y);
            const double d = Distance(at, hover);
            // An object is hit within half its drawn size, and within 12 units at least. SizePx =
            // 200 at a scale of 0.5 and zoom 1 reaches 50 units from its centre.
            if (d <= std::max(12.0, s * object.SizePx * view.Zoom * 0.5) && d < best) {
                best = d;
                found.At = at;
                found.Title = QString::fromStdString(object.Label);
                QStringList parts{QString::fromStdString(object.TypeName())};
                if (object.Magnitude) {
                    parts << "mag " + Decimal(*object.Magnitude, 1);
                }
                if (std::isfinite(object.MajorArcmin) && object.MajorArcmin > 0) {
                    parts << SizeText(object.MajorArcmin);
                }
                found.Detail = parts.join(QStringLiteral(" · "));
            }
        }
    }
    if (view.ShowNamedStars) {
        const int shown = std::min(Shown(sky.Stars.size(), view.Density, false), static_cast<int>(sky.Stars.size()));
        for (int i = 0; i < shown; ++i) {
            const StarMark& star = sky.Stars[static_cast<std::size_t>(i)];
            const QPointF at = Map(view, star.X, star.Y);
            const double d = Distance(at, hover);
            // Stars compete with the best object by distance to the centre: a star 5 units away
            // wins over a large nebula whose centre is 30 away. On an exact tie the object stays.
            if (d <= 12 && d < best) {
                best = d;
                found.At = at;
                found.Title = QString::fromStdString(star.Name);
                found.Detail = std::isfinite(star.Magnitude) ? "Star · V " + Decimal(star.Magnitude, 1)
                                                             : QStringLiteral("Star");
            }
        }
    }
    // Inverts Map to get from the pointer back to sensor pixels. Both divisors are checked first,
    // and any change to Map has to be mirrored here.
    if (sky.Projection && s > 0 && view.Zoom > 0) {
        const double px = (hover.x() - view.OffsetX) / view.Zoom / s - 0.5;
        const double py = sky.SensorHeight - 0.5 - (hover.y() - view.OffsetY) / view.Zoom / s;
        // Whole numbers are pixel centres, so the first pixel begins at -0.5.
        if (px >= -0.5 && py >= -0.5 && px < sky.SensorWidth && py < sky.SensorHeight) {
            const SkyPoint point = sky.Projection->PixelToSky(px, py);
            constexpr double Degrees = 180 / 3.14159265358979323846;
            // The projection's angles are in radians and are turned into degrees; pixel positions
            // are shown counting from 1, so the centre of the first pixel reads x 1.
            found.Strip = Hms(point.Ra * Degrees) + "   " + Dms(point.Dec * Degrees) + "   x " +
                          Decimal(px + 1, 0) + "  y " + Decimal(py + 1, 0);
        }
    }
    return found;
}

SkyOverlayDrawing::HoverFound SkyOverlayDrawing::PaintHover(QPainter& painter, const View& view,
                                                            const QRectF& visible) {
    if (!view.Hover || !Near(visible, *view.Hover, 0)) {
        return {};
    }
    const SkyLook& look = LookOf(view);
    const HoverFound found = FindHover(view, *view.Hover);
    const QFont detailFont = Sized(look.Typeface, 11 * look.TextScale);
    const QFontMetricsF detailMetrics(detailFont);
    if (!found.Strip.isEmpty()) {
        const double w = detailMetrics.horizontalAdvance(found.Strip);
        const double h = detailMetrics.height();
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.Shade);
        painter.drawRoundedRect(QRectF(visible.left() + 6, visible.bottom() - h - 10, w + 12, h + 6), 4, 4);
        Text(painter, found.Strip, QPointF(visible.left() + 12, visible.bottom() - h - 7), detailFont,
             look.CardDetail, nullptr);
    }
    // Without a mark under the pointer the strip above is all there is to draw.
    if (found.Title.isEmpty()) {
        return found;
    }
    // Plain white: the night map leaves the ring and the title as they are.
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(found.At, 13, 13);
    QFont titleFont = Sized(look.Typeface, 13 * look.TextScale);
    titleFont.setWeight(QFont::DemiBold);
    const QFontMetricsF titleMetrics(titleFont);
    const double titleHeight = titleMetrics.height();
    const double detailHeight = found.Detail.isEmpty() ? 0 : detailMetrics.height();
    // The 14 is a margin of 7 on each side; the 12 added to the height is 5 above the title, 1
    // between the two lines and 6 below.
    const double w = std::max(titleMetrics.horizontalAdvance(found.Title),
                              found.Detail.isEmpty() ? 0.0 : detailMetrics.horizontalAdvance(found.Detail)) +
                     14;
    const double h = titleHeight + detailHeight + 12;
    // The card sits 16 right of and below the pointer and is pushed back to stay 4 inside the
    // picture. With edges at 0 and 400 and a width of 120, a pointer at 350 gives min(366, 276) =
    // 276. The outer max comes last, so a card too large for the picture keeps its left and top
    // edges in view.
    const double x = std::max(visible.left() + 4, std::min(view.Hover->x() + 16, visible.right() - w - 4));
    const double y = std::max(visible.top() + 4, std::min(view.Hover->y() + 16, visible.bottom() - h - 4));
    painter.setPen(QPen(look.CardBorder, 1));
    painter.setBrush(look.CardFill);
    painter.drawRoundedRect(QRectF(x, y, w, h), 6, 6);
    Text(painter, found.Title, QPointF(x + 7, y + 5), titleFont, Qt::white, nullptr);
    if (!found.Detail.isEmpty()) {
        Text(painter, found.Detail, QPointF(x + 7, y + 6 + titleHeight), detailFont, look.CardDetail, nullptr);
    }
    return found;
}

const SkyLook& SkyOverlayDrawing::LookOf(const View& view) {
    return view.Look != nullptr ? *view.Look : *SkyLook::Default();
}

// Bitmap pixels per sensor pixel. A sensor 6000 wide with Bin 2 shown in a bitmap 1500 wide has a
// reduction of 6000 / 2 / 1500 = 2, giving 1 / (2 * 2) = 0.25. Rounding to a whole reduction
// absorbs columns lost when the size does not divide evenly, and the lower bounds of 1 keep the
// divisor above zero.
double SkyOverlayDrawing::Scale(const View& view) {
    const double bin = std::max(1, view.Bin);
    const double sensorWidth = view.Annotations != nullptr ? view.Annotations->SensorWidth : 0;
    const double reduction =
        view.BitmapWidth > 0 ? std::max(1.0, std::nearbyint(sensorWidth / bin / view.BitmapWidth)) : 1.0;
    return 1 / (reduction * bin);
}

// Sensor rows count upwards and layer y runs down, hence the subtraction from the height. The half
// pixel aims at the pixel's centre: at height 4000, scale 0.25, zoom 1 and no offset, row 0 lands
// at 999.875, just above the bottom edge at 1000.
QPointF SkyOverlayDrawing::Map(const View& view, double x, double y) {
    const double s = Scale(view);
    const double height = view.Annotations != nullptr ? view.Annotations->SensorHeight : 0;
    return {view.OffsetX + (x + 0.5) * s * view.Zoom, view.OffsetY + (height - y - 0.5) * s * view.Zoom};
}

// How many entries from the front of a list are drawn, so the list's order decides which go first
// as density falls. Of 100 entries at 0.7, the squared curve shows 49 and the other 66. The small
// subtraction stops a rounding error just above a whole number from adding one more, and the limit
// is tested before the cast because converting a too large double to int is undefined.
int SkyOverlayDrawing::Shown(std::size_t count, double fraction, bool squared) {
    const double f = std::pow(std::clamp(fraction, 0.0, 1.0), squared ? 2.0 : 1.2);
    const double shown = std::ceil(f * static_cast<double>(count) - 1e-9);
    return shown >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(shown);
}

namespace {

// Steps that draw the annotations themselves, under the horizon's mask when it is on.
std::vector<SkyOverlayDrawing::Placed> PaintMarks(QPainter& painter, const SkyOverlayDrawing::View& view,
                                                  const QRectF& visible) {
    // Paint has already checked that the annotations exist. Places are claimed in the order grid
    // labels, constellation names, objects, named stars, so moving a step changes which texts
    // survive in a crowded picture.
    const SkyAnnotations& sky = *view.Annotations;
    Canvas canvas(painter, view, visible);
    const SkyLook& look = canvas.Look();
    if (view.ShowGrid) {
        Grid(canvas, painter, view, visible);
    }
    std::vector<QueuedName> names;
    if (view.ShowConstellations && !sky.Constellations.empty()) {
        names = Constellations(canvas, painter, view, visible);
    }
    if (view.ShowDetected) {
        for (const PixelPoint& star : sky.Detected) {
            const QPointF at = canvas.Map(star);
            if (Near(visible, at, 4)) {
                canvas.Ring(at, 3.5, look.Detected, 1);
            }
        }
    }
    struct Queued {
        QString Text;
        QPointF At;
        QColor Colour;
    };
    // Object and star labels wait here until all rings and outlines are drawn, so no mark runs
    // across their text.
    std::vector<Queued> labels;
    const double s = SkyOverlayDrawing::Scale(view);
    if (view.ShowObjects) {
        const int shown = std::min(SkyOverlayDrawing::Shown(sky.Objects.size(), view.Density, true),
                                   static_cast<int>(sky.Objects.size()));
        for (int i = 0; i < shown; ++i) {
            const DsoMark& object = sky.Objects[static_cast<std::size_t>(i)];
            const QColor colour = look.Of(object.Family());
            const QPointF at = SkyOverlayDrawing::Map(view, object.X, object.Y);
            const double size = object.SizePx * s * view.Zoom;
            // An object drawn smaller than 10 gets a ring of fixed radius 9 so that it can still
            // be seen; from 10 up its own outline is used when it has at least three points.
            if (size < 10) {
                canvas.Ring(at, 9, colour, 1.6);
            } else if (object.Outline.size() > 2) {
                canvas.Polyline(object.Outline, QPen(colour, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin), true);
            }
            // The label drops with the object's size, but only between 10 and 14 below the centre:
            // a size of 24 puts it 12 below. Objects are not tested against the visible area,
            // since a large outline can reach into it from a centre outside.
            labels.push_back({QString::fromStdString(object.Label),
                              QPointF(at.x() + 6, at.y() + std::clamp(size / 2, 10.0, 14.0)), colour});
        }
    }
    if (view.ShowNamedStars) {
        const int shown = std::min(SkyOverlayDrawing::Shown(sky.Stars.size(), view.Density, false),
                                   static_cast<int>(sky.Stars.size()));
        for (int i = 0; i < shown; ++i) {
            const StarMark& star = sky.Stars[static_cast<std::size_t>(i)];
            const QPointF at = SkyOverlayDrawing::Map(view, star.X, star.Y);
            if (!Near(visible, at, 8)) {
                continue;
            }
            canvas.Ring(at, 8, look.Star, 1.6);
            labels.push_back({QString::fromStdString(star.Name), QPointF(at.x() + 11, at.y() - 7), look.Star});
        }
    }
    for (const Queued& label : labels) {
        canvas.Label(label.Text, label.At, label.Colour, 12 * look.TextScale, true);
    }
    Names(canvas, painter, names);
    return canvas.TakePlaced();
}

// The annotations drawn on a layer of their own, then kept above the horizon: opaque down to the fade, fading
// over its last pixels, nothing below it.
std::vector<SkyOverlayDrawing::Placed> PaintAboveHorizon(QPainter& painter, const SkyOverlayDrawing::View& view,
                                                         const QRectF& visible, double horizonY) {
    const double reach = std::clamp(horizonY, visible.top(), visible.bottom()) - visible.top();
    // A horizon at or above the visible top would make this 0, and the division for the solid part
    // needs more than that; 0.01 leaves practically nothing showing.
    const double height = reach > 0 ? reach : 0.01;
    // The fade takes a tenth of the picture's height, at least 8 and at most all that lies above
    // the horizon. For a picture 1000 high with the horizon 400 below the visible top, the fade is
    // 100 and solid is 0.75: full strength down to 300, alpha 192 at 360, nothing at 400.
    const double fade = std::min(std::max(8.0, 0.1 * view.BitmapHeight * view.Zoom), height);
    const double solid = (height - fade) / height;
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels and tagged with the ratio, so marks stay sharp on high-density
    // screens while drawing goes on in layer units.
    QImage layer(QSize(static_cast<int>(std::ceil(visible.width() * ratio)),
                       static_cast<int>(std::ceil(visible.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, so it must be cleared before anything is blended onto
    // it.
    layer.fill(Qt::transparent);
    std::vector<SkyOverlayDrawing::Placed> placed;
    {
        // The inner scope ends this painter before the layer is drawn onto the real one.
        QPainter marks(&layer);
        marks.setRenderHints(painter.renderHints());
        // Shifts the visible corner to the image's origin, so PaintMarks works in the usual
        // coordinates and the places it returns need no correction.
        marks.translate(-visible.topLeft());
        placed = PaintMarks(marks, view, visible);
        // The mask is measured from the image's own corner, so the shift has to go first.
        marks.resetTransform();
        QLinearGradient mask(QPointF(0, 0), QPointF(0, height));
        mask.setColorAt(0, QColor(0, 0, 0, 255));
        mask.setColorAt(solid, QColor(0, 0, 0, 255));
        mask.setColorAt(solid + 0.6 * (1 - solid), QColor(0, 0, 0, 192));
        mask.setColorAt(1, QColor(0, 0, 0, 0));
        // In this mode the marks keep their colours and are multiplied by the alpha of what is
        // painted, so the gradient thins them out and the transparent fill erases what is below
        // the horizon. The returned places are unaffected and still include labels hidden this
        // way.
        marks.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        marks.fillRect(QRectF(0, 0, visible.width(), height), mask);
        marks.fillRect(QRectF(0, height, visible.width(), visible.height()), Qt::transparent);
    }
    painter.drawImage(visible.topLeft(), layer);
    return placed;
}

} // namespace

std::vector<SkyOverlayDrawing::Placed> SkyOverlayDrawing::Paint(QPainter& painter, const View& view) {
    if (view.Annotations == nullptr || view.Annotations->SensorWidth <= 0 || view.BitmapWidth <= 0) {
        return {};
    }
    const SkyAnnotations& sky = *view.Annotations;
    const QRectF picture(view.OffsetX, view.OffsetY, view.BitmapWidth * view.Zoom, view.BitmapHeight * view.Zoom);
    // The part of the picture that lies inside the layer; everything below is clipped to it and
    // placed against its edges.
    const QRectF visible = picture.intersected(QRectF(QPointF(0, 0), view.Layer));
    if (visible.width() <= 0 || visible.height() <= 0) {
        return {};
    }
    const SkyLook& look = LookOf(view);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Intersecting keeps any clip the caller has set; the restore at the end brings back that clip
    // along with pens and hints.
    painter.setClipRect(visible, Qt::IntersectClip);
    // Horizon is a fraction of the picture's height from its top. With an offset of 20, a height
    // of 800, zoom 0.5 and 0.75, the line lies at 20 + 300 = 320.
    const double horizonY = view.OffsetY + std::clamp(view.Horizon, 0.0, 1.0) * view.BitmapHeight * view.Zoom;
    std::vector<Placed> placed =
        view.HorizonOn ? PaintAboveHorizon(painter, view, visible, horizonY) : PaintMarks(painter, view, visible);
    if (view.HorizonOn && view.HorizonGuide && horizonY >= visible.top() && horizonY <= visible.bottom()) {
        QPen guide(look.HorizonGuide, 1, Qt::DashLine);
        guide.setDashPattern({5, 4});
        guide.setDashOffset(0);
        painter.setPen(guide);
        painter.drawLine(QPointF(visible.left(), horizonY), QPointF(visible.right(), horizonY));
    }
    const CompassVectors& compass = sky.Compass;
    // A north vector of zero gives no direction to draw. The compass also needs the grid, objects
    // or constellations switched on; named stars or detected rings alone do not bring it up.
    if (view.ShowCompass && !(compass.NorthX == 0 && compass.NorthY == 0) &&
        (view.ShowGrid || view.ShowObjects || view.ShowConstellations)) {
        // 52 in from the corner, or under what covers the corner (the disc's 43 and a gap of 8).
        const double top = std::max(visible.top() + 52, view.TopClear + 8 + 43);
        Compass(painter, look, compass, QPointF(visible.right() - 52, top), visible);
    }
    // Painted last so that the card and strip lie over the marks, the guide and the compass.
    PaintHover(painter, view, visible);
    painter.restore();
    return placed;
}

} // namespace halvorn::app
