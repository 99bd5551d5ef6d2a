/*
 * Draws the planned mosaic and turns clicks back into panel indexes. Both directions take their
 * scale and offsets from the same `MetricsOf`, so a click lands on the panel that is seen there as
 * long as both get the same control size and layout. The layout is a list of maps, one per panel;
 * the canvas-wide numbers are read from the first one. Nothing is kept between calls: the
 * selection is an index the caller passes in, and a click returns the index to select next.
 */
#include "viewmodels/mosaic/MosaicLayoutPainter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cmath>

namespace halvorn::app {
namespace {

// The summary line is also drawn inside this margin, 22 pixels above the canvas.
constexpr double CanvasMargin = 42;
// Without this floor a control 60 pixels wide would leave 60 - 84 = -24 pixels of room, and the
// negative scale would mirror the canvas.
constexpr double LeastRoom = 32;
constexpr double SmallestDrawn = 10;

const QColor Background(0x07, 0x09, 0x0D);
const QColor CanvasFill(0x0D, 0x12, 0x1A);
const QColor CanvasFrame(0x2A, 0x36, 0x48);
const QColor Grid(0x5A, 0xAA, 0xD2, 40);
const QColor Coordinates(0x9F, 0xC2, 0xDC);
const QColor HintColour(0x8B, 0x96, 0xA3);
const QColor Halo(255, 255, 255, 95);
const QColor BadgeSelected(0x16, 0x22, 0x34, 245);
const QColor BadgeOther(0x0E, 0x13, 0x1B, 200);
const std::array<QColor, 6> Palette = {QColor(0x5A, 0xAA, 0xD2), QColor(0x3F, 0xB9, 0x50), QColor(0xE3, 0xB3, 0x41),
                                       QColor(0xA4, 0x8B, 0xE6), QColor(0xF0, 0x6A, 0x6A), QColor(0x4E, 0xC9, 0xB0)};

// Reads a canvas-wide value from the first panel's map. An empty layout or a missing key gives 0,
// which `Drawable` rejects for the canvas size.
double Number(const QVariantList& layout, const char* name) {
    return layout.isEmpty() ? 0 : layout.first().toMap().value(QLatin1String(name)).toDouble();
}

// A panel without "Corners" gives an empty vector, so callers check for exactly four corners
// before they use them.
std::vector<QPointF> CornersOf(const QVariant& panel) {
    std::vector<QPointF> corners;
    for (const QVariant& corner : panel.toMap().value(QStringLiteral("Corners")).toList()) {
        corners.push_back(corner.toPointF());
    }
    return corners;
}

// A canvas with room to draw: a size above 0 and at least one panel.
bool Drawable(const QVariantList& layout) {
    return !layout.isEmpty() && Number(layout, "CanvasWidth") > 0 && Number(layout, "CanvasHeight") > 0;
}

// Pixel sizes are whole numbers in Qt, so 12.5 becomes 13 and 11.5 becomes 12. The floor of 1 is
// there because Qt refuses a size of 0 or less.
QFont FontOf(double pixels, int weight) {
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QColor WithAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

QString TwoDecimals(double value) { return QString::number(value, 'f', 2); }

void PaintPanel(QPainter& painter, const MosaicLayoutPainter::Metrics& at, const QVariantMap& panel, int index,
                bool selected, bool anySelected) {
    std::vector<QPointF> corners = CornersOf(panel);
    if (corners.size() != 4) {
        return;
    }
    // The colours repeat after six panels: index 6 gets the colour of index 0 again.
    const QColor colour = Palette[static_cast<std::size_t>(index) % Palette.size()];
    QPolygonF figure;
    QPointF centre;
    for (const QPointF& corner : corners) {
        const QPointF screen(at.OffsetX + at.Scale * corner.x(), at.OffsetY + at.Scale * corner.y());
        figure << screen;
        // The mean of the four corners carries the badge. `PanelAtCanvasPoint` measures its
        // distances from the same point, in canvas units, so where panels overlap a click favours
        // the nearest badge.
        centre += screen / 4;
    }
    // The halo goes under the outline: its 6 pixel stroke shows 1.4 pixels on each side of the 3.2
    // pixel one drawn over it.
    if (selected) {
        painter.setPen(QPen(Halo, 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(figure);
    }
    // Three strengths: the selected panel is the strongest, the others fade while one is selected,
    // and all share a middle strength when none is.
    painter.setBrush(WithAlpha(colour, selected ? 110 : anySelected ? 24 : 48));
    painter.setPen(QPen(WithAlpha(colour, selected ? 255 : anySelected ? 120 : 220), selected ? 3.2 : 1.8));
    painter.drawPolygon(figure);
    if (selected) {
        painter.setBrush(Qt::white);
        painter.setPen(QPen(colour, 1.5));
        // The handles have a fixed radius in control pixels, so they stay the same size at any
        // canvas scale.
        for (const QPointF& corner : figure) {
            painter.drawEllipse(corner, 4.5, 4.5);
        }
    }

    // The title is appended after `arg` has run, so a "%1" inside a title stays as it is. Numbers
    // shown to the user start at 1, indexes at 0.
    const QString label = QStringLiteral("#%1  ").arg(index + 1) + panel.value(QStringLiteral("Title")).toString();
    const QFont labelFont = selected ? FontOf(12.5, 700) : FontOf(11.5, 600);
    const QColor labelColour = selected || !anySelected ? QColor(Qt::white) : QColor(255, 255, 255, 185);
    const QFontMetricsF labelMetrics(labelFont);
    const QSizeF labelSize(labelMetrics.horizontalAdvance(label), labelMetrics.height());
    // Stays empty for a panel without a solved position; the badge then shrinks to one line and
    // the second text is skipped.
    QString coordinates;
    if (panel.value(QStringLiteral("HasWcs")).toBool()) {
        coordinates = QStringLiteral("RA ") + MosaicLayoutPainter::FormatRa(panel.value(QStringLiteral("RaDeg")).toDouble()) +
                      QStringLiteral(" · Dec ") +
                      MosaicLayoutPainter::FormatDec(panel.value(QStringLiteral("DecDeg")).toDouble());
    }
    const QFont coordinatesFont = FontOf(10, 400);
    const QFontMetricsF coordinatesMetrics(coordinatesFont);
    const QSizeF coordinatesSize = coordinates.isEmpty()
                                       ? QSizeF()
                                       : QSizeF(coordinatesMetrics.horizontalAdvance(coordinates), coordinatesMetrics.height());
    // The badge fits the wider of its two lines plus 8 pixels on each side, with 4 above and below
    // and 2 between the lines. A label of 100×15 over coordinates of 120×12 gives 120 + 16 = 136
    // by 15 + 14 + 8 = 37.
    const double badgeWidth = std::max(labelSize.width(), coordinatesSize.width()) + 16;
    const double badgeHeight =
        labelSize.height() + (coordinates.isEmpty() ? 0 : coordinatesSize.height() + 2) + 8;
    const QRectF badge(centre.x() - badgeWidth / 2, centre.y() - badgeHeight / 2, badgeWidth, badgeHeight);
    painter.setBrush(selected ? BadgeSelected : BadgeOther);
    painter.setPen(selected ? QPen(Qt::white, 2) : QPen(colour, 1.2));
    painter.drawRoundedRect(badge, 5, 5);
    painter.setFont(labelFont);
    painter.setPen(labelColour);
    painter.drawText(QRectF(QPointF(centre.x() - labelSize.width() / 2, badge.top() + 4), labelSize),
                     Qt::AlignLeft | Qt::AlignTop, label);
    if (!coordinates.isEmpty()) {
        painter.setFont(coordinatesFont);
        painter.setPen(WithAlpha(Coordinates, anySelected && !selected ? 145 : 215));
        painter.drawText(
            QRectF(QPointF(centre.x() - coordinatesSize.width() / 2, badge.top() + 4 + labelSize.height() + 1),
                   coordinatesSize),
            Qt::AlignLeft | Qt::AlignTop, coordinates);
    }
}

} // namespace

// The smaller of the two ratios fits the whole canvas, and the slack of the other axis is split
// evenly. A 1084×684 control leaves 1000×600 of room; a 9000×6000 canvas then gets scale 0.1,
// drawn 900×600 at offsets 92 and 42. A canvas without a size gives scale 0, which callers must
// not divide by.
MosaicLayoutPainter::Metrics MosaicLayoutPainter::MetricsOf(QSizeF control, double canvasWidth, double canvasHeight) {
    if (canvasWidth <= 0 || canvasHeight <= 0) {
        return {};
    }
    const double roomWidth = std::max(LeastRoom, control.width() - 2 * CanvasMargin);
    const double roomHeight = std::max(LeastRoom, control.height() - 2 * CanvasMargin);
    const double scale = std::min(roomWidth / canvasWidth, roomHeight / canvasHeight);
    return {.OffsetX = (control.width() - canvasWidth * scale) / 2,
            .OffsetY = (control.height() - canvasHeight * scale) / 2,
            .Scale = scale};
}

MosaicLayoutPainter::Metrics MosaicLayoutPainter::MetricsOf(QSizeF control, const QVariantList& layout) {
    return MetricsOf(control, Number(layout, "CanvasWidth"), Number(layout, "CanvasHeight"));
}

// Counts the edges that cross the horizontal line through the point to its right; an odd count
// means inside. The strict comparison on both ends of an edge counts a corner shared by two edges
// once, not twice. `j` trails `i` by one and starts at the last point, which closes the outline.
bool MosaicLayoutPainter::PointInQuad(double x, double y, const std::vector<QPointF>& points) {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const QPointF& pi = points[i];
        const QPointF& pj = points[j];
        if ((y < pi.y()) != (y < pj.y()) &&
            x < pi.x() + (pj.x() - pi.x()) * (y - pi.y()) / (pj.y() - pi.y() + 1e-12)) {
            inside = !inside;
        }
    }
    return inside;
}

int MosaicLayoutPainter::PanelAtCanvasPoint(const QVariantList& layout, QPointF point) {
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < layout.size(); ++i) {
        const std::vector<QPointF> corners = CornersOf(layout[i]);
        if (corners.size() != 4 || !PointInQuad(point.x(), point.y(), corners)) {
            continue;
        }
        QPointF centre;
        for (const QPointF& corner : corners) {
            centre += corner / 4;
        }
        // The squared distance is enough, as it is only compared; the strict comparison below
        // keeps the earlier panel on a tie.
        const QPointF away = centre - point;
        const double distance = away.x() * away.x() + away.y() * away.y();
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int MosaicLayoutPainter::PanelAtControlPoint(const QVariantList& layout, QSizeF control, QPointF point, int selected) {
    if (!Drawable(layout)) {
        return -1;
    }
    const Metrics at = MetricsOf(control, layout);
    if (at.Scale <= 0) {
        return -1;
    }
    // Undoes the drawing transform. With offsets 92 and 42 and scale 0.1, a click at (192, 142) is
    // canvas point (1000, 1000).
    const int hit =
        PanelAtCanvasPoint(layout, QPointF((point.x() - at.OffsetX) / at.Scale, (point.y() - at.OffsetY) / at.Scale));
    return hit == selected ? -1 : hit;
}

QString MosaicLayoutPainter::FormatRa(double degrees) {
    constexpr long long secondsPerDay = 24 * 3600;
    // `fmod` keeps the sign of its input, so the 360 is added to lift negatives and the outer call
    // folds the rest: -10 becomes 350, and 370 goes through 10 and 370 back to 10.
    const double wrapped = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
    // Rounded once, as whole seconds of the day, so 59.6 s carries into the minutes (and 23h59m59.6s into 00h).
    const long long seconds = std::llround(wrapped / 15.0 * 3600.0) % secondsPerDay;
    // Split with whole numbers only: 83.82° is 20116.8 s, rounded to 20117, which gives 5 h, 35 m
    // and 17 s.
    return QStringLiteral("%1h%2m%3s")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The sign is written apart from the digits, so -0.5 keeps its minus as "-00°30′". Minutes are
// cut, not rounded, and so never reach 60: -5.39 has 23.4 minutes and reads "-05°23′".
QString MosaicLayoutPainter::FormatDec(double degrees) {
    const double away = std::abs(degrees);
    const int whole = static_cast<int>(std::floor(away));
    const int minutes = static_cast<int>(std::floor((away - whole) * 60));
    return QStringLiteral("%1%2°%3′")
        .arg(degrees >= 0 ? QLatin1Char('+') : QLatin1Char('-'))
        .arg(whole, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'));
}

QString MosaicLayoutPainter::Summary(const QVariantList& layout) {
    if (!Drawable(layout)) {
        return {};
    }
    // The canvas size is cut to whole pixels.
    return QStringLiteral("Sky Footprint: %1 × %2 px  (%3° × %4° · %5″/px)  ·  Center RA %6  Dec %7")
        .arg(static_cast<long long>(Number(layout, "CanvasWidth")))
        .arg(static_cast<long long>(Number(layout, "CanvasHeight")))
        .arg(TwoDecimals(Number(layout, "FovWidthDeg")), TwoDecimals(Number(layout, "FovHeightDeg")),
             TwoDecimals(Number(layout, "PixelScaleArcsec")), FormatRa(Number(layout, "CenterRaDeg")),
             FormatDec(Number(layout, "CenterDecDeg")));
}

// Later layers cover earlier ones, so the order matters: background, canvas, grid, unselected
// panels, the selected panel, then the summary. Each return after `save` needs its own `restore`,
// or the caller's painter keeps this pen, brush and font.
void MosaicLayoutPainter::Paint(QPainter& painter, QSizeF control, const QVariantList& layout, int selected) {
    if (control.width() <= SmallestDrawn || control.height() <= SmallestDrawn) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Background);
    painter.drawRoundedRect(QRectF(QPointF(), control), 10, 10);
    if (!Drawable(layout)) {
        const QFont font = FontOf(13, 400);
        const QFontMetricsF metrics(font);
        const QString hint = QString::fromUtf8(Hint);
        const QSizeF size(metrics.horizontalAdvance(hint), metrics.height());
        painter.setFont(font);
        painter.setPen(HintColour);
        // In a control narrower than the hint, the text starts 16 pixels in and runs off the right
        // edge, so its beginning stays readable.
        painter.drawText(QRectF(QPointF(std::max(16.0, (control.width() - size.width()) / 2),
                                        std::max(16.0, (control.height() - size.height()) / 2)),
                                size),
                         Qt::AlignLeft | Qt::AlignTop, hint);
        painter.restore();
        return;
    }
    const double width = Number(layout, "CanvasWidth");
    const double height = Number(layout, "CanvasHeight");
    const Metrics at = MetricsOf(control, width, height);
    const QRectF canvas(at.OffsetX, at.OffsetY, width * at.Scale, height * at.Scale);
    QPen frame(CanvasFrame, 1.5);
    // Qt counts dash lengths in pen widths, so at 1.5 these are 3 pixels on and 3 off.
    frame.setDashPattern({2, 2});
    painter.setPen(frame);
    painter.setBrush(CanvasFill);
    painter.drawRoundedRect(canvas, 4, 4);
    painter.setPen(QPen(Grid, 1));
    for (int k = 1; k <= 3; ++k) {
        const double x = canvas.left() + canvas.width() * k / 4;
        const double y = canvas.top() + canvas.height() * k / 4;
        painter.drawLine(QPointF(x, canvas.top()), QPointF(x, canvas.bottom()));
        painter.drawLine(QPointF(canvas.left(), y), QPointF(canvas.right(), y));
    }
    // An index outside the list counts as no selection; the panels are then drawn at normal
    // strength instead of faded.
    const bool anySelected = selected >= 0 && selected < layout.size();
    for (int i = 0; i < layout.size(); ++i) {
        if (i != selected) {
            PaintPanel(painter, at, layout[i].toMap(), i, false, anySelected);
        }
    }
    if (anySelected) {
        PaintPanel(painter, at, layout[selected].toMap(), selected, true, true);
    }
    const QFont font = FontOf(11.5, 400);
    const QString summary = Summary(layout);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Coordinates);
    // Normally 42 - 22 = 20 pixels from the top; the floor of 8 keeps the line inside a low
    // control, where the offset shrinks.
    painter.drawText(QRectF(QPointF(at.OffsetX, std::max(8.0, at.OffsetY - 22)),
                            QSizeF(metrics.horizontalAdvance(summary), metrics.height())),
                     Qt::AlignLeft | Qt::AlignTop, summary);
    painter.restore();
}

} // namespace halvorn::app
