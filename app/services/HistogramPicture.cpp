/*
 * Paints a small histogram: a dark rounded frame, one grey area or three translucent channel
 * areas, up to four vertical marks and a border on top. Paint runs these steps in that order, as
 * later ones cover earlier ones. LinesOf and MarkX turn values from 0 to 1 into x positions, or
 * none where no mark is due. The colours go through night vision first.
 */
#include "services/HistogramPicture.h"

#include "services/NightVision.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <span>

namespace halvorn::app {
namespace {

constexpr double SmallestSide = 8;
constexpr double CornerRadius = 4;
constexpr double MarkWidth = 1.3;
constexpr double AreaOpacity = 0.85;
constexpr double ChannelOpacity = 0.55;
constexpr double SkyOpacity = 0.8;
constexpr int ColourChannels = 3;

// Flat caps end a line exactly at its end points; Qt's default square cap would run half a width
// past them.
QPen LinePen(QColor colour, double width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

int LargestOf(std::span<const int> counts) {
    return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

// One stepped outline: every bin a flat top of its own width, an empty bin on the base line and the fullest bin
// 3 below the top.
void Area(QPainter& painter, QSizeF size, std::span<const int> counts, int largest, const QColor& colour,
          double opacity) {
    // A largest count of 0 would make the scale below log 1 = 0 and the heights a division by
    // zero.
    if (largest < 1 || counts.size() < 2) {
        return;
    }
    const double w = size.width();
    const double h = size.height();
    const double scale = std::log(largest + 1.0);
    const double step = (w - 2) / static_cast<double>(counts.size());
    const double base = h - 1;
    QPainterPath outline(QPointF(1, base));
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Heights are logarithmic: at height 104 with a largest count of 99, a count of 9 gives y
        // = 103 - 100 * log 10 / log 100 = 53, a count of 99 gives 3 and 0 gives 103. A negative
        // count is taken as 0.
        const double y = base - std::log(std::max(0, counts[i]) + 1.0) * (h - 4) / scale;
        outline.lineTo(1 + static_cast<double>(i) * step, y);
        outline.lineTo(1 + static_cast<double>(i + 1) * step, y);
    }
    outline.lineTo(w - 1, base);
    outline.closeSubpath();
    painter.setOpacity(opacity);
    painter.fillPath(outline, colour);
    painter.setOpacity(1);
}

void Mark(QPainter& painter, QSizeF size, std::optional<double> x, const QPen& pen, double opacity) {
    if (!x) {
        return;
    }
    painter.setOpacity(opacity);
    painter.setPen(pen);
    painter.drawLine(QPointF(*x, 1), QPointF(*x, size.height() - 1));
    painter.setOpacity(1);
}

double Clamped(double value) {
    // NaN stays NaN, so that MarkX leaves the mark out; other values outside the range move to its
    // edge.
    return std::isnan(value) ? value : std::clamp(value, 0.0, 1.0);
}

} // namespace

HistogramPicture::Lines HistogramPicture::LinesOf(const Plot& plot, double width) {
    // Only Sky is not clamped: at 1.2 it has no mark, while a White of 1.2 is drawn at the right
    // edge.
    return {.Black = MarkX(Clamped(plot.Black), width),
            .Mid = MarkX(Clamped(plot.Mid), width),
            .White = MarkX(Clamped(plot.White), width),
            .Sky = MarkX(plot.Sky, width)};
}

std::optional<double> HistogramPicture::MarkX(double value, double width) {
    if (std::isnan(value) || value < 0 || value > 1) {
        return std::nullopt;
    }
    // Rounds to a whole pixel and adds half to reach its centre: 0.5 at width 102 gives 51.5, and
    // at width 103 the half 51.5 goes to 52 and gives 52.5.
    return std::nearbyint(value * (width - 2) + 1) + 0.5; // the default rounding mode rounds halves to even
}

void HistogramPicture::Paint(QPainter& painter, QSizeF size, const Plot& plot, const NightVision& night) {
    if (size.width() < SmallestSide || size.height() < SmallestSide) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, size.width(), size.height()), CornerRadius, CornerRadius);
    painter.fillPath(frame, night.Map(QColor(0x0B, 0x0F, 0x14)));

    if (plot.Channels.size() == ColourChannels) {
        int largest = 0;
        for (const auto& channel : plot.Channels) {
            // One maximum for all three channels keeps their heights comparable.
            largest = std::max(largest, LargestOf(channel));
        }
        const QColor colours[ColourChannels] = {QColor(0xE5, 0x4B, 0x4B), QColor(0x4B, 0xC8, 0x5B),
                                                QColor(0x4B, 0x7B, 0xF0)};
        for (int i = 0; i < ColourChannels; ++i) {
            Area(painter, size, plot.Channels[i], largest, night.Map(colours[i]), ChannelOpacity);
        }
    } else if (plot.Counts.size() > 1) {
        Area(painter, size, plot.Counts, LargestOf(plot.Counts), night.Map(QColor(0x9A, 0xA6, 0xB4)), AreaOpacity);
    }

    // The marks are sharp one-pixel lines on half-pixel centres: drawn without smoothing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const Lines lines = LinesOf(plot, size.width());
    QPen sky = LinePen(night.Map(QColor(0x6B, 0xC7, 0x7A)), 1.0);
    sky.setStyle(Qt::DotLine);
    Mark(painter, size, lines.Sky, sky, SkyOpacity);
    Mark(painter, size, lines.Black, LinePen(night.Map(QColor(0x5B, 0x9B, 0xF0)), MarkWidth), 1);
    Mark(painter, size, lines.Mid, LinePen(night.Map(QColor(0xE5, 0xB4, 0x5B)), MarkWidth), 1);
    Mark(painter, size, lines.White, LinePen(night.Map(QColor(0xF2, 0xF4, 0xF7)), MarkWidth), 1);

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(LinePen(night.Map(QColor(0x2A, 0x33, 0x40)), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inward keeps the one-pixel border within the picture.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), CornerRadius, CornerRadius);
    painter.restore();
}

} // namespace halvorn::app
