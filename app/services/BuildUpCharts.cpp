/*
 * Paints a noise chart over the frames and a drift chart around a centre. The paint methods keep
 * no state: they get their points as arguments and take scale, places and caption from the other
 * functions here, with colours passed through NightVision. The noise chart uses two kinds of
 * index. The current index counts in the full list, columns count in the list Plotted returns
 * without the Final points, and MarkedColumn leads from one to the other.
 */
#include "services/BuildUpCharts.h"

#include "services/NightVision.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

// Upper left corner of the noise plot. The plot is 40 narrower and 20 lower than the whole area,
// which leaves 6 to its right and 14 below it for the "frames" label.
constexpr double Left = 34;
constexpr double Top = 6;

QPen Pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, width, style, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QFont ChartFont() {
    QFont font;
    font.setPixelSize(10);
    return font;
}

QColor Accent(const NightVision& night) {
    return night.Map(QColor(0xA4, 0x8B, 0xE6));
}

QColor TextColour(const NightVision& night) {
    return night.Map(QColor(0x9A, 0xA6, 0xB4));
}

// Leaves the painter without a pen and with this brush, so a caller must set the pen again before
// it draws lines or text.
void Dot(QPainter& painter, QPointF centre, double diameter, const QBrush& brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

// PaintNoise reads Channels 0 to 2 only after this test, so a point with any other number of
// values draws no plane lines.
bool HasPlanes(const BuildUpCharts::NoisePoint& point) {
    return point.Channels.size() == 3;
}

} // namespace

std::vector<BuildUpCharts::NoisePoint> BuildUpCharts::Plotted(const std::vector<NoisePoint>& points) {
    std::vector<NoisePoint> plotted;
    std::ranges::copy_if(points, std::back_inserter(plotted), [](const NoisePoint& point) { return !point.Final; });
    // When every point is Final the first one stands in, so a list that is not empty has at least
    // one column.
    if (plotted.empty() && !points.empty()) {
        plotted.push_back(points.front());
    }
    return plotted;
}

std::optional<double> BuildUpCharts::NoiseTop(const std::vector<NoisePoint>& points) {
    double top = 0;
    for (const NoisePoint& point : points) {
        // One NaN here cancels the whole chart, even in a Final point, because the curves could
        // not be placed. A NaN plane is merely skipped below.
        if (std::isnan(point.Measured) || std::isnan(point.Ideal)) {
            return std::nullopt;
        }
        top = std::max({top, point.Measured, point.Ideal});
        for (const double plane : point.Channels) {
            if (!std::isnan(plane)) {
                top = std::max(top, plane);
            }
        }
    }
    // NoisePlace divides by the top, so a series of zeros must not get through.
    if (!(top > 0) || !std::isfinite(top)) {
        return std::nullopt;
    }
    // Headroom above the highest value: a peak of 100 gives a top of 108.
    return top * 1.08;
}

QPointF BuildUpCharts::NoisePlace(int i, int n, double value, double top, QSizeF size) {
    const double width = size.width() - 40;
    const double height = size.height() - 20;
    // At least two columns, so that a single point divides by 1 and lands on the left axis. In an
    // area 240 wide the plot is 200 wide, and 5 points stand 50 apart, from 34 to 234.
    const int columns = std::max(n, 2);
    return {Left + i * width / (columns - 1), Top + height * (1 - value / top)};
}

std::optional<int> BuildUpCharts::MarkedColumn(const std::vector<NoisePoint>& points, int current) {
    // An empty list narrows the range to -1 alone and so ends like a negative index; an index past
    // the end means the last point.
    const int k = std::clamp(current, -1, static_cast<int>(points.size()) - 1);
    if (k < 0) {
        return std::nullopt;
    }
    const int last = static_cast<int>(Plotted(points).size()) - 1;
    // With points 0 to 3 plotted and a Final point at 4, an index of 4 marks column 3. Using k
    // itself as the column relies on Final points coming after the others.
    return points[static_cast<std::size_t>(k)].Final ? last : std::min(k, last);
}

void BuildUpCharts::PaintNoise(QPainter& painter, QSizeF size, const std::vector<NoisePoint>& points, int current,
                               const NightVision& night) {
    if (points.empty() || size.width() < 40 || size.height() < 30) {
        return;
    }
    const std::optional<double> top = NoiseTop(points);
    if (!top) {
        return;
    }
    const std::vector<NoisePoint> plotted = Plotted(points);
    const int n = static_cast<int>(plotted.size());
    const double pw = size.width() - 40;
    const double ph = size.height() - 20;
    const QColor grey = night.Map(QColor(0x6B, 0x76, 0x83));
    const QColor accent = Accent(night);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(ChartFont());
    painter.setPen(Pen(grey, 1.0));
    painter.drawLine(QPointF(Left, Top), QPointF(Left, Top + ph));
    painter.drawLine(QPointF(Left, Top + ph), QPointF(Left + pw, Top + ph));
    painter.setPen(TextColour(night));
    // Text is placed by its baseline; adding the ascent lets the other numbers state the top of
    // each label.
    const double ascent = QFontMetricsF(painter.font()).ascent();
    painter.drawText(QPointF(2, 3 + ascent), QString::number(std::lround(*top)));
    painter.drawText(QPointF(2, ph - 2 + ascent), QStringLiteral("0"));
    painter.drawText(QPointF(pw / 2 + 20, ph + 7 + ascent), QStringLiteral("frames"));
    const auto place = [&](int i, double value) { return NoisePlace(i, n, value, *top, size); };
    painter.setPen(Pen(grey, 1.2, Qt::DashLine));
    for (int i = 1; i < n; ++i) {
        painter.drawLine(place(i - 1, plotted[i - 1].Ideal), place(i, plotted[i].Ideal));
    }
    const QColor planes[] = {QColor(0xE5, 0x6B, 0x6F), QColor(0x6B, 0xC7, 0x7A), QColor(0x5B, 0x9B, 0xF0)};
    for (int c = 0; c < 3; ++c) {
        QColor colour = night.Map(planes[c]);
        colour.setAlphaF(0.85F);
        painter.setPen(Pen(colour, 1.1));
        for (int i = 1; i < n; ++i) {
            const NoisePoint& a = plotted[i - 1];
            const NoisePoint& b = plotted[i];
            // Both ends need a positive value. NaN fails the comparison too, so a missing plane
            // leaves a gap instead of a line to nowhere.
            if (HasPlanes(a) && HasPlanes(b) && a.Channels[c] > 0 && b.Channels[c] > 0) {
                painter.drawLine(place(i - 1, a.Channels[c]), place(i, b.Channels[c]));
            }
        }
    }
    painter.setPen(Pen(accent, 2.0));
    for (int i = 1; i < n; ++i) {
        painter.drawLine(place(i - 1, plotted[i - 1].Measured), place(i, plotted[i].Measured));
    }
    // With a single column the loops above draw no line, and this dot alone shows the point.
    for (int i = 0; i < n; ++i) {
        Dot(painter, place(i, plotted[i].Measured), 5, accent);
    }
    if (const std::optional<int> column = MarkedColumn(points, current)) {
        // Only the upper bound is applied, as MarkedColumn has already turned negative indexes
        // away. The value is the point's own, so a Final point's dot may stand off the curve in
        // the last column.
        const NoisePoint& shown = points[static_cast<std::size_t>(std::min(current, static_cast<int>(points.size()) - 1))];
        const QPointF at = place(*column, shown.Measured);
        painter.setPen(Pen(night.White().color(), 1.0, Qt::DotLine));
        painter.drawLine(QPointF(at.x(), Top), QPointF(at.x(), Top + ph));
        Dot(painter, at, 7, night.White());
        painter.setPen(night.White().color());
        // The label starts at most at pw + 6, which is 28 short of the plot's right edge, and its
        // top stays at 6 or lower, so a mark near the edge keeps its number in view.
        painter.drawText(QPointF(std::min(at.x() + 5, pw + 6), std::max(6.0, at.y() - 14) + ascent),
                         QString::number(shown.Measured, 'f', 1));
    }
    painter.restore();
}

double BuildUpCharts::DriftExtent(const std::vector<DriftPoint>& points) {
    // The floor of 2 keeps tiny drifts from being blown up to the full square, and keeps the
    // divisor in PaintDrift above zero.
    double extent = 2;
    for (const DriftPoint& point : points) {
        extent = std::max({extent, std::abs(point.X), std::abs(point.Y)});
    }
    return extent;
}

QString BuildUpCharts::DriftCaption(const std::vector<DriftPoint>& points, int current, const QLocale& locale) {
    const int k = std::clamp(current, -1, static_cast<int>(points.size()) - 1);
    if (k < 0) {
        return QStringLiteral("±") + locale.toString(DriftExtent(points), 'f', 0) + QStringLiteral(" px");
    }
    const DriftPoint& point = points[static_cast<std::size_t>(k)];
    // Rounded before the sign is chosen: -0.004 becomes zero and shows as 0.00 without a minus,
    // while 0.126 shows as +0.13.
    const double rotation = std::round(point.Rotation * 100) / 100;
    const QString turn = rotation == 0 ? locale.toString(0.0, 'f', 2)
                                       : (rotation > 0 ? QStringLiteral("+") : QStringLiteral("-")) +
                                             locale.toString(std::abs(rotation), 'f', 2);
    return locale.toString(std::hypot(point.X, point.Y), 'f', 1) + QStringLiteral(" px · ") + turn +
           QStringLiteral("°");
}

void BuildUpCharts::PaintDrift(QPainter& painter, QSizeF size, const std::vector<DriftPoint>& points, int current,
                               const NightVision& night, const QLocale& locale) {
    if (points.empty() || size.width() < 40 || size.height() < 40) {
        return;
    }
    // The square leaves 14 below it for the caption.
    const double s = std::min(size.width(), size.height() - 14);
    const double cx = size.width() / 2;
    const double r = s / 2;
    const double extent = DriftExtent(points);
    // For a square of 100 and an extent of 2 this is 46 / 2.3 = 20 pixels per unit, so the largest
    // drift lands 40 from the centre, inside the edge at 50.
    const double q = (r - 4) / (1.15 * extent);
    const auto place = [&](const DriftPoint& point) { return QPointF(cx + point.X * q, r + point.Y * q); };
    const QColor grid = night.Map(QColor(0x2A, 0x33, 0x40));
    const QColor text = TextColour(night);
    const QColor accent = Accent(night);
    const auto count = static_cast<int>(points.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(ChartFont());
    painter.setPen(Pen(grid, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(cx - r, 0, s, s), 4, 4);
    painter.drawLine(QPointF(cx - r, r), QPointF(cx + r, r));
    painter.drawLine(QPointF(cx, 0), QPointF(cx, s));
    for (int i = 1; i < count; ++i) {
        QColor colour = accent;
        // Later steps are more opaque, which shows the direction of the drift: with 10 points the
        // lines go from 0.195 to 0.555 and the dots below from 0.415 to 1.
        colour.setAlphaF(static_cast<float>(0.15 + 0.45 * i / count));
        painter.setPen(Pen(colour, 1.0));
        painter.drawLine(place(points[i - 1]), place(points[i]));
    }
    for (int i = 0; i < count; ++i) {
        QColor colour = accent;
        colour.setAlphaF(static_cast<float>(0.35 + 0.65 * (i + 1) / count));
        Dot(painter, place(points[i]), 4.4, colour);
    }
    painter.setPen(Pen(text, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(cx, r), 3.5, 3.5);
    // DriftCaption clamps the index the same way, so the highlighted dot and the caption speak of
    // the same point; a negative index gives no such dot and a caption with the extent.
    const int k = std::clamp(current, -1, count - 1);
    if (k >= 0) {
        Dot(painter, place(points[static_cast<std::size_t>(k)]), 7, night.White());
    }
    const QString caption = DriftCaption(points, current, locale);
    const QFontMetricsF metrics(painter.font());
    painter.setPen(text);
    painter.drawText(QPointF(cx - metrics.horizontalAdvance(caption) / 2, s + 1 + metrics.ascent()), caption);
    painter.restore();
}

} // namespace halvorn::app
