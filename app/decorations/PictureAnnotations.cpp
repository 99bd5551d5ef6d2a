/*
 * Paints sky notes over a picture rectangle with a QPainter, back to front: grid, constellations,
 * objects, stars, scale bar, compass. Draw checks its input, builds one Canvas and hands it by
 * reference to the layers that are switched on. They turn sensor positions into painter units
 * through Canvas::Map and compete for text space through its Taken list, so a layer drawn earlier
 * gets its labels placed first. The scale bar and compass have fixed corners and do not consult
 * that list. If the caller passes a Drawn record, the layers also note there what they painted.
 */
#include "decorations/PictureAnnotations.h"

#include "decorations/PictureFrame.h"
#include "decorations/SoftShadow.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace halvorn::app {
namespace {

// What every layer of one Draw shares.
struct Canvas {
    QPainter& Painter;
    const SkyNotes& Notes;
    // The picture's rectangle in painter units; Map starts from its top left corner and Inside
    // tests against it.
    QRectF Rect;
    QFont Typeface;
    // A hundredth of the longer side of Rect. Strokes, gaps and text sizes are multiples of it, so
    // the notes keep their proportions at whatever size the picture is painted.
    double Unit = 0;
    double TextScale = 1;
    // Painter units per sensor pixel across and down. Object sizes and the scale bar are converted
    // with ScaleX.
    double ScaleX = 1;
    double ScaleY = 1;
    QColor MarkColour;
    QColor TextColour;
    // Boxes in painter units claimed so far by labels and small object marks. Boxes are only
    // added, so drawing order is also the order of priority.
    std::vector<QRectF> Taken;
    // Not owned; null when the caller wants no record, which AddMark, AddLabel and the last two
    // layers check before writing.
    PictureAnnotations::Drawn* Drawn = nullptr;

    // Sensor Y counts up from the bottom row while the painter's Y runs down, hence the flip. The
    // half addresses the centre of a pixel: with SensorHeight 100, ScaleY 2 and the top at 0, y =
    // 0 maps to 199, the middle of the bottom row's span from 198 to 200, and y = 99 maps to 1.
    QPointF Map(double x, double y) const {
        return {Rect.left() + (x + 0.5) * ScaleX, Rect.top() + (Notes.Sky.SensorHeight - y - 0.5) * ScaleY};
    }
    QPointF Map(const PixelPoint& point) const { return Map(point.X, point.Y); }

    // Test a box before adding it to Taken; afterwards it would collide with itself.
    bool Free(const QRectF& box) const {
        // Touching edges do not overlap.
        return std::none_of(Taken.begin(), Taken.end(), [&](const QRectF& taken) {
            return box.left() < taken.right() && taken.left() < box.right() && box.top() < taken.bottom() &&
                   taken.top() < box.bottom();
        });
    }
    bool Inside(const QRectF& box) const {
        return box.left() >= Rect.left() && box.top() >= Rect.top() && box.right() <= Rect.right() &&
               box.bottom() <= Rect.bottom();
    }
    void AddMark(const char* kind, const std::string& text, QPointF at, double radius) {
        if (Drawn != nullptr) {
            Drawn->Marks.push_back({kind, text, at, radius});
        }
    }
    // Records the text as painted, so upper-cased when names are spaced, whereas AddMark is given
    // the name as it stands in the notes.
    void AddLabel(const char* kind, const QString& text, const QRectF& box) {
        if (Drawn != nullptr) {
            Drawn->Labels.push_back({kind, text.toStdString(), box});
        }
    }
    // Draws what draw paints with a soft dark shadow beneath, as every mark and label on the picture has.
    void Shadowed(const QRectF& area, const std::function<void(QPainter&)>& draw) {
        // The same callback is handed to the shadow and then run directly, so it may run more than
        // once. It must draw on the painter it receives rather than on canvas.Painter, set its own
        // pen and brush, and leave Taken and Drawn alone.
        SoftShadow::Draw(Painter, area, 0.22 * Unit, QColor(0, 0, 0, 190), {}, draw);
        draw(Painter);
    }
};

QColor WithAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

QPen Pen(const QColor& colour, double width, Qt::PenCapStyle cap) {
    QPen pen(colour, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Straight segments through the mapped points; closed adds the one from the last point back to the
// first. No points give an empty path.
QPainterPath PathThrough(const Canvas& canvas, const std::vector<PixelPoint>& points, bool closed) {
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF at = canvas.Map(points[i]);
        if (i == 0) {
            path.moveTo(at);
        } else {
            path.lineTo(at);
        }
    }
    if (closed) {
        path.closeSubpath();
    }
    return path;
}

// Here y is the baseline. Without tracking the string is drawn whole, which keeps the font's own
// kerning; with it, each element is placed by its own advance plus the tracking. Measure adds up
// widths the same way, so change both together or centred text and label boxes stop matching what
// is painted.
void DrawText(QPainter& painter, const QString& text, double x, double y, const QFont& font, double tracking) {
    painter.setFont(font);
    if (tracking == 0) {
        painter.drawText(QPointF(x, y), text);
        return;
    }
    const QFontMetricsF metrics = PictureFrame::MetricsOf(font);
    for (const QString& element : PictureFrame::ElementsOf(text)) {
        painter.drawText(QPointF(x, y), element);
        x += metrics.horizontalAdvance(element) + tracking;
    }
}

// Four corner marks of a square with half side r, with arms 0.42 r long running inwards. For r =
// 10 round the origin, the top left one goes from (-5.8, -10) to (-10, -10) to (-10, -5.8).
QPainterPath Brackets(QPointF centre, double r) {
    QPainterPath path;
    constexpr std::array<std::array<int, 2>, 4> Corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (const auto& [i, j] : Corners) {
        const QPointF c = centre + QPointF(i * r, j * r);
        path.moveTo(c.x() - i * 0.42 * r, c.y());
        path.lineTo(c);
        path.lineTo(c.x(), c.y() - j * 0.42 * r);
    }
    return path;
}

// Places a mark's label in the first diagonal direction with room inside the picture; none: no label.
void PlaceLabel(Canvas& canvas, const char* kind, QPointF point, double r, const QString& title,
                const std::optional<QString>& subtitle, bool spaced, double size, const QColor& markColour,
                bool leader) {
    const double u = canvas.Unit;
    const QFont titleFont = PictureFrame::Sized(canvas.Typeface, size);
    const QFont subtitleFont = PictureFrame::Sized(canvas.Typeface, 0.78 * size);
    // Upper-cased before measuring, because capitals change the width that the box has to hold.
    const QString shownTitle = spaced ? QLocale().toUpper(title) : title;
    const double tracking = spaced ? 0.12 * size : 0;
    const double width = std::max(PictureAnnotations::Measure(titleFont, shownTitle, tracking),
                                  subtitle ? PictureAnnotations::Measure(subtitleFont, *subtitle, 0) : 0.0);
    const double gap = 0.25 * size;
    // Height of the text block: title, gap and the smaller subtitle. A size of 10 gives 10 + 2.5 +
    // 7.8 = 20.3 with a subtitle and 10 without.
    const double block = size + (subtitle ? gap + 0.78 * size : 0);
    const double elbow = leader ? 2.2 * u : 0.5 * u;
    const double run = leader ? 1.2 * u : 0;
    // Tried in the order up right, down right, up left, down left; a dy of -1 is up because the
    // painter's Y runs down.
    constexpr std::array<std::array<int, 2>, 4> Directions{{{1, -1}, {1, 1}, {-1, -1}, {-1, 1}}};
    for (const auto& [dx, dy] : Directions) {
        // 0.75 r along both axes is about 1.06 r from the centre, so a leader starts just outside
        // a circle of radius r yet inside the corner of a bracket.
        const QPointF a = point + QPointF(dx, dy) * 0.75 * r;
        const QPointF b = a + QPointF(dx, dy) * elbow;
        const double ex = b.x() + dx * run;
        const double left = dx > 0 ? ex + 0.4 * u : ex - 0.4 * u - width;
        // Upwards the block ends 0.15 of the text size below the elbow; downwards it starts 0.35
        // above it. Either way the leader's horizontal run meets the text rather than its edge.
        const double top = dy < 0 ? b.y() - block + 0.15 * size : b.y() - 0.35 * size;
        const double pad = 0.3 * u;
        const QRectF box(QPointF(left - pad, top - pad), QPointF(left + width + pad, top + block + pad));
        // Only the padded text box is tested, not the leader. The padding on both boxes keeps the
        // texts of two such labels at least 0.6 units apart.
        if (!canvas.Inside(box) || !canvas.Free(box)) {
            continue;
        }
        // Claimed and recorded only once a direction has won, so a label without room leaves no
        // trace in Taken or in the record.
        canvas.Taken.push_back(box);
        canvas.AddLabel(kind, shownTitle, box);
        // For directions up or left, b lies before a and the rectangle between them has a negative
        // extent; normalising it lets the union cover the leader.
        canvas.Shadowed(box.united(QRectF(a, b).normalized()), [&](QPainter& painter) {
            if (leader) {
                QPainterPath path(a);
                path.lineTo(b);
                path.lineTo(ex, b.y());
                painter.setPen(Pen(WithAlpha(markColour, 170), 0.07 * u, Qt::FlatCap));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
            }
            painter.setPen(canvas.TextColour);
            DrawText(painter, shownTitle, left, top + 0.82 * size, titleFont, tracking);
            if (subtitle) {
                painter.setPen(WithAlpha(canvas.TextColour, 200));
                DrawText(painter, *subtitle, left, top + size + gap + 0.82 * 0.78 * size, subtitleFont, 0);
            }
        });
        return;
    }
}

void DrawGrid(Canvas& canvas) {
    const double u = canvas.Unit;
    const double size = 0.95 * u * canvas.TextScale;
    const QFont font = PictureFrame::Sized(canvas.Typeface, size);
    QPainter& painter = canvas.Painter;
    for (const GridLine& line : canvas.Notes.Sky.Grid) {
        // A line with fewer than two points cannot be drawn, and its label is skipped with it.
        if (line.Points.size() < 2) {
            continue;
        }
        painter.setPen(Pen(WithAlpha(canvas.TextColour, 60), 0.06 * u, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(PathThrough(canvas, line.Points, false));
        const QPointF a = canvas.Map(line.LabelX, line.LabelY);
        // Right ascension labels sit right of their line near the top, the others above their line
        // near the left. The max pulls a label point lying beyond that edge back to it, so the
        // text starts within the picture there.
        const double x = line.IsRightAscension ? a.x() + 0.4 * u : std::max(a.x(), canvas.Rect.left()) + 0.6 * u;
        const double y = line.IsRightAscension ? std::max(a.y(), canvas.Rect.top()) + 1.5 * u : a.y() - 0.5 * u;
        const QString text = QString::fromStdString(line.Label);
        const QRectF box(QPointF(x, y - size), QPointF(x + PictureAnnotations::Measure(font, text, 0), y + 0.2 * size));
        // Inside is not asked here: a label running over another edge is cut by the clip that Draw
        // sets. A line whose label finds no room stays drawn.
        if (canvas.Free(box)) {
            canvas.Taken.push_back(box);
            canvas.AddLabel("grid", text, box);
            painter.setPen(WithAlpha(canvas.TextColour, 150));
            DrawText(painter, text, x, y, font, 0);
        }
    }
}

void DrawConstellations(Canvas& canvas) {
    const double u = canvas.Unit;
    QPainter& painter = canvas.Painter;
    for (const ConstellationMark& figure : canvas.Notes.Sky.Constellations) {
        painter.setPen(Pen(WithAlpha(canvas.MarkColour, 95), 0.09 * u, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        for (const std::vector<PixelPoint>& line : figure.Lines) {
            if (line.size() >= 2) {
                painter.drawPath(PathThrough(canvas, line, false));
            }
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(WithAlpha(canvas.MarkColour, 150));
        for (const PixelPoint& star : figure.Stars) {
            painter.drawEllipse(canvas.Map(star), 0.28 * u, 0.28 * u);
        }
        // Recorded with radius 0 for each figure, whether or not its name finds room below.
        canvas.AddMark("constellation", figure.Name, canvas.Map(figure.LabelAt), 0);
    }
    // Names wait until the lines and stars of all figures are painted, so no figure is drawn over
    // a name. The pointers refer to the notes' own list, which must not change meanwhile.
    std::vector<const ConstellationMark*> byVisible;
    for (const ConstellationMark& figure : canvas.Notes.Sky.Constellations) {
        byVisible.push_back(&figure);
    }
    // The highest Visible claims its space first; the stable sort keeps equal ones in list order.
    std::stable_sort(byVisible.begin(), byVisible.end(),
                     [](const ConstellationMark* a, const ConstellationMark* b) { return a->Visible > b->Visible; });
    const double f = 1.6 * u * canvas.TextScale;
    const QFont font = PictureFrame::Sized(canvas.Typeface, f);
    for (const ConstellationMark* figure : byVisible) {
        const bool spaced = canvas.Notes.SpacedNames;
        const QString name =
            spaced ? QLocale().toUpper(QString::fromStdString(figure->Name)) : QString::fromStdString(figure->Name);
        const double tracking = spaced ? 0.3 * f : 0;
        const double width = PictureAnnotations::Measure(font, name, tracking);
        const QPointF a = canvas.Map(figure->LabelAt);
        // Centred on the label point, with its Y as the baseline: one text size above it and 0.3
        // below for descenders.
        const QRectF box(QPointF(a.x() - width / 2, a.y() - f), QPointF(a.x() + width / 2, a.y() + 0.3 * f));
        if (canvas.Inside(box) && canvas.Free(box)) {
            canvas.Taken.push_back(box);
            canvas.AddLabel("constellation", name, box);
            painter.setPen(WithAlpha(canvas.TextColour, 120));
            DrawText(painter, name, a.x() - width / 2, a.y(), font, tracking);
        }
    }
}

void DrawObjects(Canvas& canvas) {
    const double u = canvas.Unit;
    const std::vector<DsoMark>& objects = canvas.Notes.Sky.Objects;
    // The first objects in the list are the ones shown, so its order is the ranking. Squaring
    // thins them quickly: of 40 objects, density 0.5 leaves 40 × 0.25 = 10.
    const int shown = PictureAnnotations::ShownOf(objects.size(), canvas.Notes.Density, 2);
    struct Placed {
        const DsoMark* Object;
        QPointF At;
        double Radius;
        QColor Colour;
    };
    // Marks are painted and claim their space in a first pass and labels follow in a second;
    // otherwise an early label could settle where a later object's mark goes.
    std::vector<Placed> placed;
    for (int i = 0; i < shown; ++i) {
        const DsoMark& object = objects[static_cast<std::size_t>(i)];
        const QPointF p = canvas.Map(object.X, object.Y);
        const double s = object.SizePx * canvas.ScaleX;
        const QColor colour = WithAlpha(
            canvas.Notes.ByKind ? PictureAnnotations::KindColour(object.Family()) : canvas.MarkColour, 215);
        QPen pen = Pen(colour, 0.11 * u, Qt::RoundCap);
        double r = 0;
        QPainterPath path;
        // Large objects with at least three outline points get their outline dashed; the rest get
        // brackets.
        if (s >= 7 * u && object.Outline.size() > 2) {
            path = PathThrough(canvas, object.Outline, true);
            // Dashes are measured in pen widths.
            pen.setDashPattern({1.2 * u / pen.widthF(), 0.7 * u / pen.widthF()});
            // Only 0.36 of the size, so the label's leader starts within the object's extent
            // rather than far outside it.
            r = s * 0.5 * 0.72;
        } else {
            // Clears the object by 0.7 units and never falls below 1.7. With a unit of 10, a size
            // of 12 gives max(13, 17) = 17 and a size of 40 gives 27.
            r = std::max(s * 0.5 + 0.7 * u, 1.7 * u);
            path = Brackets(p, r);
        }
        // The path's bounds leave out the pen's width, so the shadow area is widened by one unit
        // on each side.
        canvas.Shadowed(path.boundingRect().adjusted(-u, -u, u, u), [&](QPainter& painter) {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        });
        // Larger marks claim nothing, as their squares would keep labels out of much of the
        // picture. A small mark does not block its own label, whose box starts 0.75 r + 3.5 units
        // from the centre, beyond r at these sizes.
        if (r < 5 * u) {
            canvas.Taken.emplace_back(QPointF(p.x() - r, p.y() - r), QPointF(p.x() + r, p.y() + r));
        }
        canvas.AddMark("object", object.Label, p, r);
        placed.push_back({&object, p, r, colour});
    }
    for (const Placed& mark : placed) {
        const DsoMark& object = *mark.Object;
        QString title = QString::fromStdString(object.Label);
        std::optional<QString> subtitle;
        if (object.CommonName) {
            subtitle = QString::fromStdString(*object.CommonName);
            // The common name moves to the second line instead of appearing twice: "M 31 Andromeda
            // Galaxy" with "Andromeda Galaxy" becomes "M 31" above it. The match is
            // case-sensitive.
            if (title.endsWith(*subtitle)) {
                title = title.left(title.size() - subtitle->size()).trimmed();
            }
        }
        PlaceLabel(canvas, "object", mark.At, mark.Radius, title, subtitle, canvas.Notes.SpacedNames,
                   1.35 * u * canvas.TextScale, mark.Colour, true);
    }
}

void DrawStars(Canvas& canvas) {
    const double u = canvas.Unit;
    const std::vector<StarMark>& stars = canvas.Notes.Sky.Stars;
    // A gentler power than for objects: of 40 stars, density 0.5 leaves 18, since 40 × 0.435 is
    // 17.4 and is rounded up.
    const int shown = PictureAnnotations::ShownOf(stars.size(), canvas.Notes.Density, 1.2);
    const QColor colour = WithAlpha(canvas.MarkColour, 190);
    for (int i = 0; i < shown; ++i) {
        const StarMark& star = stars[static_cast<std::size_t>(i)];
        const QPointF p = canvas.Map(star.X, star.Y);
        const QRectF& rect = canvas.Rect;
        // Stars outside the picture are neither drawn nor recorded, though they still count
        // towards the number shown.
        if (p.x() < rect.left() || p.y() < rect.top() || p.x() >= rect.right() || p.y() >= rect.bottom()) {
            continue;
        }
        const double r = 1.1 * u;
        canvas.Shadowed(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r), [&](QPainter& painter) {
            painter.setPen(Pen(colour, 0.09 * u, Qt::FlatCap));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(p, r, r);
        });
        canvas.AddMark("star", star.Name, p, r);
        // The circle stays even when its label finds no room. Circles claim no space; only the
        // labels do.
        PlaceLabel(canvas, "star", p, r, QString::fromStdString(star.Name), std::nullopt, false,
                   1.05 * u * canvas.TextScale, canvas.MarkColour, false);
    }
}

void DrawScaleBar(Canvas& canvas) {
    const double u = canvas.Unit;
    const double a = canvas.Notes.ArcsecPerPixel;
    // Dividing by ScaleX gives back the width in sensor pixels, the unit that the arcseconds per
    // pixel refer to.
    PictureAnnotations::ScaleBarDrawn bar = PictureAnnotations::ScaleBarOf(canvas.Rect.width() / canvas.ScaleX, a);
    // The bar's length in the painter's units: arcseconds over the scale of the picture's own pixels.
    const double length = bar.Arcsec / a * canvas.ScaleX;
    const double x1 = canvas.Rect.right() - 4 * u;
    // The right end is fixed and the bar grows leftwards.
    const double x0 = x1 - length;
    const double y = canvas.Rect.bottom() - 3.6 * u;
    const QColor colour = WithAlpha(canvas.TextColour, 220);
    const QFont font = PictureFrame::Sized(canvas.Typeface, 1.05 * u * canvas.TextScale);
    const double textWidth = PictureAnnotations::Measure(font, bar.Text, 0);
    canvas.Shadowed(QRectF(QPointF(x0, y - 3 * u), QPointF(x1, y + u)), [&](QPainter& painter) {
        painter.setPen(Pen(colour, 0.13 * u, Qt::FlatCap));
        painter.drawLine(QPointF(x0, y), QPointF(x1, y));
        painter.drawLine(QPointF(x0, y - 0.55 * u), QPointF(x0, y + 0.55 * u));
        painter.drawLine(QPointF(x1, y - 0.55 * u), QPointF(x1, y + 0.55 * u));
        painter.setPen(colour);
        DrawText(painter, bar.Text, (x0 + x1) / 2 - textWidth / 2, y - 0.9 * u, font, 0);
    });
    // ScaleBarOf filled this in sensor pixels; the record holds the painted length instead.
    bar.Pixels = length;
    if (canvas.Drawn != nullptr) {
        canvas.Drawn->ScaleBar = bar;
    }
}

void DrawCompass(Canvas& canvas) {
    const double u = canvas.Unit;
    const CompassVectors& compass = canvas.Notes.Sky.Compass;
    // The arms and letters reach about 5 units from this centre for directions of length one,
    // which leaves them clear of the picture's edge and within the shadow area.
    const QPointF c(canvas.Rect.right() - 6.5 * u, canvas.Rect.top() + 6.5 * u);
    const QColor colour = WithAlpha(canvas.TextColour, 220);
    const double f = 1.15 * u * canvas.TextScale;
    const QFont font = PictureFrame::Sized(canvas.Typeface, f);
    struct Arm {
        QString Letter;
        QPointF Direction;
        double Length;
    };
    // Y is negated for the painter's downward axis. The directions are not normalised here, so
    // their length scales the arms; the east arm is 0.72 of the north one.
    const std::array<Arm, 2> arms{{{QStringLiteral("N"), QPointF(compass.NorthX, -compass.NorthY), 3.6 * u},
                                   {QStringLiteral("E"), QPointF(compass.EastX, -compass.EastY), 0.72 * 3.6 * u}}};
    canvas.Shadowed(QRectF(c.x() - 6 * u, c.y() - 6 * u, 12 * u, 12 * u), [&](QPainter& painter) {
        for (const Arm& arm : arms) {
            const QPointF tip = c + arm.Direction * arm.Length;
            painter.setPen(Pen(colour, 0.11 * u, Qt::RoundCap));
            painter.drawLine(c, tip);
            const double angle = std::atan2(arm.Direction.y(), arm.Direction.x());
            // Turning 2.6 radians, about 149°, from the arm's direction points each barb
            // backwards, some 31° off the shaft.
            for (const double turn : {2.6, -2.6}) {
                painter.drawLine(tip, tip + QPointF(std::cos(angle + turn), std::sin(angle + turn)) * 0.7 * u);
            }
            painter.setPen(colour);
            const QPointF at = c + arm.Direction * (arm.Length + 1.4 * u);
            const double width = PictureAnnotations::Measure(font, arm.Letter, 0);
            // Halving the width centres the letter across; lowering the baseline by 0.35 of the
            // text size roughly centres a capital vertically.
            DrawText(painter, arm.Letter, at.x() - width / 2, at.y() + 0.35 * f, font, 0);
        }
    });
    if (canvas.Drawn != nullptr) {
        canvas.Drawn->Compass = true;
    }
}

} // namespace

// Takes the digits without a leading "#"; what Qt cannot read becomes white. Alpha is set last, so
// it replaces any carried by the string.
QColor PictureAnnotations::Colour(const std::string& hex, int alpha) {
    QColor colour = QColor::fromString(QStringLiteral("#") + QString::fromStdString(hex));
    if (!colour.isValid()) {
        colour = Qt::white;
    }
    colour.setAlpha(alpha);
    return colour;
}

QColor PictureAnnotations::KindColour(ObjectFamily family) {
    switch (family) {
    case ObjectFamily::Galaxy:
        return QColor(0xE8, 0xBE, 0x78);
    case ObjectFamily::Nebula:
        return QColor(0xF2, 0x96, 0xB0);
    case ObjectFamily::Planetary:
        return QColor(0x78, 0xD6, 0xC8);
    case ObjectFamily::Cluster:
        return QColor(0x96, 0xBE, 0xF2);
    case ObjectFamily::Other:
        // Leaves the switch for the grey below, which also serves a value that matches no case.
        break;
    }
    return QColor(0xD8, 0xD8, 0xD8);
}

// How many of count entries to show at a density from 0 to 1; values outside are clamped. Rounding
// up keeps a sparse setting from hiding everything: 5 entries at density 0.01 and power 2 give
// 0.0005, shown as 1.
int PictureAnnotations::ShownOf(std::size_t count, double density, double power) {
    // clamp would pass a NaN through, and converting that to int is undefined.
    if (std::isnan(density)) {
        return 0;
    }
    const double wanted = std::ceil(static_cast<double>(count) * std::pow(std::clamp(density, 0.0, 1.0), power));
    if (!(wanted > 0)) {
        return 0;
    }
    // Limited while still a double, because casting a value beyond int's range is undefined too.
    const double most = std::min<double>(static_cast<double>(count), std::numeric_limits<int>::max());
    return static_cast<int>(std::min(wanted, most));
}

PictureAnnotations::ScaleBarDrawn PictureAnnotations::ScaleBarOf(double width, double arcsecPerPixel) {
    // Must stay in ascending order: the loop keeps the last length that fits.
    constexpr std::array<double, 11> Lengths{10, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000};
    // Aims at a seventh of the width and accepts up to 1.2 times that. For 6000 pixels at 1
    // arcsecond each the target is 857 and the limit about 1029, so 900 is chosen and reads 15′.
    // When nothing fits, the bar stays at 10 arcseconds.
    const double target = width / 7 * arcsecPerPixel;
    double length = 10;
    for (const double candidate : Lengths) {
        if (candidate <= 1.2 * target) {
            length = candidate;
        }
    }
    const QLocale locale;
    QString text;
    if (length < 60) {
        text = locale.toString(length, 'f', 0) + QStringLiteral("\u2033");
    } else if (length < 3600) {
        text = locale.toString(length / 60, 'f', 0) + QStringLiteral("\u2032");
    } else {
        // "0.#": one decimal only when there is one.
        const double degrees = std::round(length / 3600 * 10) / 10;
        text = locale.toString(degrees, 'f', degrees == std::floor(degrees) ? 0 : 1) + QStringLiteral("\u00b0");
    }
    // The second value is in the pixels that width was given in. arcsecPerPixel must not be zero.
    return {length, length / arcsecPerPixel, text};
}

double PictureAnnotations::Measure(const QFont& font, const QString& text, double tracking) {
    const QFontMetricsF metrics = PictureFrame::MetricsOf(font);
    if (tracking == 0) {
        return metrics.horizontalAdvance(text);
    }
    const QStringList elements = PictureFrame::ElementsOf(text);
    double width = 0;
    for (const QString& element : elements) {
        width += metrics.horizontalAdvance(element);
    }
    // Tracking goes between elements only: three elements at tracking 2 add 4. The max keeps empty
    // text at width 0 instead of one negative gap.
    return width + tracking * std::max<qsizetype>(0, elements.size() - 1);
}

void PictureAnnotations::Text(QPainter& painter, const QString& text, double x, double baseline, const QFont& font,
                              double tracking) {
    DrawText(painter, text, x, baseline, font, tracking);
}

void PictureAnnotations::Draw(QPainter& painter, const SkyNotes& notes, const QRectF& rect, const QFont& typeface,
                              Drawn* drawn) {
    const SkyAnnotations& sky = notes.Sky;
    // Also guards the divisions by the sensor size below. Nothing is painted and drawn is left
    // untouched.
    if (sky.SensorWidth <= 0 || sky.SensorHeight <= 0 || rect.isEmpty()) {
        return;
    }
    // Designated initialisers have to follow the order in which Canvas declares its fields. The
    // canvas only refers to the painter and the notes, so it must not outlive this call.
    Canvas canvas{.Painter = painter,
                  .Notes = notes,
                  .Rect = rect,
                  .Typeface = typeface,
                  .Unit = std::max(rect.width(), rect.height()) / 100,
                  .TextScale = std::clamp(notes.TextSize, 0.4, 3.0),
                  .ScaleX = rect.width() / sky.SensorWidth,
                  .ScaleY = rect.height() / sky.SensorHeight,
                  .MarkColour = Colour(notes.MarkHex, 255),
                  .TextColour = Colour(notes.TextHex, 255),
                  .Taken = {},
                  .Drawn = drawn};
    // Paired with the restore at the end; a return added in between would leave the caller with
    // this clip and these pens.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Intersecting keeps a clip the caller has already set instead of replacing it.
    painter.setClipRect(rect, Qt::IntersectClip);
    if (notes.Grid) {
        DrawGrid(canvas);
    }
    if (notes.Constellations) {
        DrawConstellations(canvas);
    }
    if (notes.Objects) {
        DrawObjects(canvas);
    }
    if (notes.Stars) {
        DrawStars(canvas);
    }
    // The comparison is false for zero, negative and NaN scales, none of which could give a bar
    // length.
    if (notes.ScaleBar && notes.ArcsecPerPixel > 0) {
        DrawScaleBar(canvas);
    }
    // A zero north vector gives no direction to draw, so the compass is left out.
    if (notes.Compass && !(sky.Compass.NorthX == 0 && sky.Compass.NorthY == 0)) {
        DrawCompass(canvas);
    }
    painter.restore();
}

} // namespace halvorn::app
