#pragma once

#include <QSizeF>

#include <span>

class QPainter;

namespace halvorn {
struct SparkPoint;
struct FilterKept;
} // namespace halvorn

namespace halvorn::app {

class ReportInk;

enum class SparkMode {
    Bars = 0,
    Line = 1,
};

// The report's small charts: a tile's sparkline of the night's frames and a filter's bar of kept and lost time.
// Each draws on any QPainter; too small an area, or no data, draws nothing (the bar its empty track).
class SmallCharts {
public:
    // `stroke` is the line's "#RRGGBB" colour, empty for the grey.
    static void Sparkline(QPainter& painter, QSizeF size, std::span<const SparkPoint> points, SparkMode mode,
                          const QString& stroke, const ReportInk& ink);
    // `item` may be none: then only the track.
    static void SegmentBar(QPainter& painter, QSizeF size, const FilterKept* item, const ReportInk& ink);
};

} // namespace halvorn::app
