#pragma once

#include <QSizeF>

#include <map>
#include <span>

class QPainter;

namespace halvorn {
class SessionReport;
struct FieldOptics;
} // namespace halvorn

namespace halvorn::app {

class ReportInk;

// The report's field and sampling charts: the nine sticks of how stars are stretched across the field, and the
// gauge of how many camera pixels a star's FWHM spans, as shot and binned 2x2. Each draws on any QPainter; no data,
// or too small an area, draws nothing.
class FieldCharts {
public:
    static void Sticks(QPainter& painter, QSizeF size, const FieldOptics* optics, const ReportInk& ink);
    static void SamplingGauge(QPainter& painter, QSizeF size, const SessionReport* report, const ReportInk& ink);

    // The gauge's x of a FWHM in pixels: 1 to 8.5 across the width, held there.
    static double GaugeX(double fwhmPx, double width);
    // Counts per quarter-pixel bin, keyed by floor(4 v).
    static std::map<long long, int> Histogram(std::span<const double> values);
    // A stick's half-length as a share of the region's smaller side, for a stretch in percent; 0 for a dot.
    static double StickHalfLength(double percent);
};

} // namespace halvorn::app
