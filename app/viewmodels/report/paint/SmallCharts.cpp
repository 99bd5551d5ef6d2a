/*
 * Draws a tile's per-frame marks, either as full-height bars or as a line with dots, and a
 * horizontal bar of coloured segments, from the painter's origin out to the given size. Sparkline
 * checks for empty data and tiny areas before handing over to one of two local helpers, which rely
 * on those checks. SegmentBar undoes its clip, while pen, brush and antialiasing changes stay on
 * the painter, so later drawing must set its own.
 */
#include "viewmodels/report/paint/SmallCharts.h"

#include "services/NightVision.h"
#include "viewmodels/report/paint/ReportInk.h"
#include "workflow/report/SessionReport.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace halvorn::app {

namespace {

// Up to 80 points get the larger dots; from 81 on they shrink so that neighbours crowd less.
constexpr int LargeDotLimit = 81;

// Needs at least one point, because the width is divided by their number. A point with an empty
// colour leaves its slot blank, so the others keep their places.
void Bars(QPainter& painter, QSizeF size, std::span<const SparkPoint> points, const ReportInk& ink) {
    const double slot = size.width() / static_cast<double>(points.size());
    // 20 points on 100 units get slots of 5 and bars of 4; 50 points fill their slots of 2 without
    // a gap.
    const double width = std::max(slot > 3 ? slot - 1 : slot, 1.0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!points[i].Colour.empty()) {
            painter.fillRect(QRectF(static_cast<double>(i) * slot, 0, width, size.height()),
                             ink.Colour(points[i].Colour));
        }
    }
}

void Line(QPainter& painter, QSizeF size, std::span<const SparkPoint> points, const QString& stroke,
          const ReportInk& ink) {
    double least = 0;
    double most = 0;
    bool any = false;
    for (const SparkPoint& point : points) {
        if (point.Value) {
            least = any ? std::min(least, *point.Value) : *point.Value;
            most = any ? std::max(most, *point.Value) : *point.Value;
            any = true;
        }
    }
    if (!any) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // A flat series would divide by zero; a range of 1 puts it along the bottom margin instead.
    const double range = most - least < 1e-9 ? 1 : most - least;
    const std::size_t n = points.size();
    const auto at = [&](std::size_t i) {
        // A lone point goes in the middle, since n - 1 would be zero.
        const double x = n == 1 ? size.width() / 2
                                : 3 + (size.width() - 6) * static_cast<double>(i) / static_cast<double>(n - 1);
        return QPointF(x, 3 + (size.height() - 6) * (1 - (*points[i].Value - least) / range));
    };
    QPen pen(stroke.isEmpty() ? ink.Night().Gray().color() : ink.Map(NightVision::Parse(stroke)), 1.25,
             Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // A missing value breaks the line instead of being bridged, and `at` may only be called
        // where a value exists.
        if (points[i].Value && points[i + 1].Value) {
            painter.drawLine(at(i), at(i + 1));
        }
    }
    painter.setPen(Qt::NoPen);
    const double radius = n < LargeDotLimit ? 1.8 : 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (points[i].Value && !points[i].Colour.empty()) {
            painter.setBrush(ink.Colour(points[i].Colour));
            painter.drawEllipse(at(i), radius, radius);
        }
    }
    painter.setBrush(Qt::NoBrush);
}

} // namespace

void SmallCharts::Sparkline(QPainter& painter, QSizeF size, std::span<const SparkPoint> points, SparkMode mode,
                            const QString& stroke, const ReportInk& ink) {
    if (points.empty() || size.width() < 8 || size.height() < 4) {
        return;
    }
    if (mode == SparkMode::Bars) {
        Bars(painter, size, points, ink);
    } else {
        Line(painter, size, points, stroke, ink);
    }
}

void SmallCharts::SegmentBar(QPainter& painter, QSizeF size, const FilterKept* item, const ReportInk& ink) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(QPointF(0, 0), size), 4, 4);
    painter.save();
    painter.setClipPath(track);
    painter.fillRect(QRectF(QPointF(0, 0), size), ink.Colour("#1A202B"));
    if (item != nullptr && item->MaxSeconds > 0) {
        double x = 0;
        for (const ReportSegment& segment : item->Segments) {
            // 1800 s of a 7200 s maximum on a bar 200 wide gives 50 units.
            const double width = segment.Seconds / item->MaxSeconds * size.width();
            painter.fillRect(QRectF(x, 0, width, size.height()), ink.Colour(segment.Colour));
            x += width;
        }
    }
    painter.restore();
}

} // namespace halvorn::app
