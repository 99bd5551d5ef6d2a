/*
 * Draws two charts of the night report with a caller's QPainter: a three by three grid of star
 * elongation sticks, and a gauge of star widths with columns for the frames as shot and as binned.
 * Both drawing methods return before touching the painter when there is nothing to show or too
 * little room. GaugeX is the one mapping from pixels to x, shared by the gradient, the columns and
 * the labels, so they stay aligned. The painter's state is not saved: antialiasing and the last
 * pen stay set, while the brush is cleared at the end of a drawing.
 */
#include "viewmodels/report/paint/FieldCharts.h"

#include "common/NumberCulture.h"
#include "measure/Elongation.h"
#include "measure/FieldOptics.h"
#include "services/NightVision.h"
#include "viewmodels/report/paint/ReportInk.h"
#include "workflow/report/SessionReport.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace halvorn::app {

namespace {

constexpr std::size_t Regions = 9;
// Percent elongation below which a region is drawn as a dot; Sticks and StickHalfLength both test
// it, so a stick that is drawn has a length above zero.
constexpr double DotBelowPercent = 2;
constexpr double GaugeLeast = 1;
constexpr double GaugeMost = 8.5;
// Top of the colour bar in painter units; columns grow upwards from 6 above it, at most ColumnRoom
// high, so the tallest spans y 30 to 74.
constexpr double Baseline = 80;
constexpr double ColumnRoom = 44;

struct GaugeStop {
    double FwhmPx;
    std::string_view Colour;
};
// Ordered by width; the same colour at 2.1 and 3.4 keeps that stretch of the bar flat instead of
// blending.
constexpr std::array<GaugeStop, 6> GaugeStops = {{{1.2, "#F85149"},
                                                   {1.7, "#E3A33B"},
                                                   {2.1, "#3FB950"},
                                                   {3.4, "#3FB950"},
                                                   {4.4, "#3A8FD6"},
                                                   {6.5, "#7C5CBF"}}};

// A text centred on x and held within the width; one wider than the width starts at 0.
void Centred(QPainter& painter, const QString& text, double centre, double y, double size, const QColor& colour,
             double width) {
    const double textWidth = ReportInk::Width(text, size, 400);
    ReportInk::Text(painter, text, QPointF(std::max(0.0, std::min(centre - textWidth / 2, width - textWidth)), y),
                    size, colour, 400);
}

} // namespace

// Widths outside the gauge land on its ends. With a width of 750, 2.1 gives 1.1 / 7.5 * 750 = 110.
double FieldCharts::GaugeX(double fwhmPx, double width) {
    return (std::clamp(fwhmPx, GaugeLeast, GaugeMost) - GaugeLeast) / (GaugeMost - GaugeLeast) * width;
}

// Bins are a quarter of a pixel wide and keyed by their lower edge times four: 2.6 gives
// floor(10.4) = 10, the bin from 2.5 to 2.75. Empty bins have no entry.
std::map<long long, int> FieldCharts::Histogram(std::span<const double> values) {
    std::map<long long, int> counts;
    for (const double v : values) {
        ++counts[static_cast<long long>(std::floor(4 * v))];
    }
    return counts;
}

// A fraction of the cell's shorter side: 10 percent gives 0.28, and from 17 percent on the cap of
// 0.42 holds, which keeps the stick's ends short of the cell's edge.
double FieldCharts::StickHalfLength(double percent) {
    return percent < DotBelowPercent ? 0 : std::min(0.2 * percent / 10 + 0.08, 0.42);
}

void FieldCharts::Sticks(QPainter& painter, QSizeF size, const FieldOptics* optics, const ReportInk& ink) {
    // The loop indexes both lists up to Regions, so any other length draws nothing.
    if (optics == nullptr || optics->E1.size() != Regions || optics->E2.size() != Regions) {
        return;
    }
    const double cw = size.width() / 3;
    const double ch = size.height() / 3;
    if (cw < 4 || ch < 4) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const double d = std::min(cw, ch);
    const QColor white = ink.Night().White().color();
    const QColor shadow = ink.Map(QColor(0, 0, 0, 0xC0));
    for (std::size_t k = 0; k < Regions; ++k) {
        // Regions run row by row from the top left: k = 5 is the right column of the middle row.
        const QPointF centre((static_cast<double>(k % 3) + 0.5) * cw, (static_cast<double>(k / 3) + 0.5) * ch);
        const double e1 = optics->E1[k];
        const double e2 = optics->E2[k];
        const double percent = Elongation::Percent(std::sqrt(e1 * e1 + e2 * e2));
        if (percent < DotBelowPercent) {
            QPen outline(shadow, 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(outline);
            painter.setBrush(white);
            painter.drawEllipse(centre, 3.2, 3.2);
            continue;
        }
        // The two components carry twice the angle, hence the half: e1 = 0 with a positive e2
        // gives 45 degrees. The painter's y grows downwards, so the sine is subtracted at the far
        // end and that stick rises to the right.
        const double theta = 0.5 * std::atan2(e2, e1);
        const double half = StickHalfLength(percent) * d;
        const QPointF from(centre.x() - half * std::cos(theta), centre.y() + half * std::sin(theta));
        const QPointF to(centre.x() + half * std::cos(theta), centre.y() - half * std::sin(theta));
        // The wider dark line goes first and remains as a rim around the white one.
        painter.setPen(QPen(shadow, 4.6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        painter.drawLine(from, to);
        painter.setPen(QPen(white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        painter.drawLine(from, to);
    }
    painter.setBrush(Qt::NoBrush);
}

void FieldCharts::SamplingGauge(QPainter& painter, QSizeF size, const SessionReport* report, const ReportInk& ink) {
    const double w = size.width();
    if (report == nullptr || w < 50) {
        return;
    }
    std::vector<double> values;
    for (const ReportFrame& frame : report->Frames) {
        if (const auto fwhm = frame.FwhmPx()) {
            values.push_back(*fwhm);
        }
    }
    if (values.empty()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, w, 0);
    for (const GaugeStop& stop : GaugeStops) {
        // Gradient positions run from 0 to 1, so the x is divided by the width again.
        gradient.setColorAt(GaugeX(stop.FwhmPx, w) / w, ink.Colour(stop.Colour));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, Baseline, w, 14), 4, 4);

    std::vector<double> binned(values.size());
    // Binning 2×2 halves a star's width in pixels: 3.0 as shot counts in bin 12, and as 1.5 in bin
    // 6.
    std::transform(values.begin(), values.end(), binned.begin(), [](double v) { return v / 2; });
    const auto asShot = Histogram(values);
    const auto asBinned = Histogram(binned);
    // The highest count of both histograms scales both sets of columns, so their heights compare
    // directly. With at least one value it is 1 or more, which the division below needs.
    int most = 0;
    for (const auto* counts : {&asShot, &asBinned}) {
        for (const auto& [bin, count] : *counts) {
            most = std::max(most, count);
        }
    }
    const QColor fill = ink.Colour("#E6EDF3", 0.85);
    QPen dashed(ink.Colour("#E6EDF3", 0.45), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Setting a pattern replaces the solid style given above; its lengths are in pen widths, here
    // one unit.
    dashed.setDashPattern({2, 2});
    const auto columns = [&](const std::map<long long, int>& counts, bool outlined) {
        for (const auto& [bin, count] : counts) {
            const double x0 = GaugeX(static_cast<double>(bin) / 4, w);
            const double x1 = GaugeX(static_cast<double>(bin + 1) / 4, w);
            const double height = static_cast<double>(count) / most * ColumnRoom;
            painter.setPen(outlined ? dashed : QPen(Qt::NoPen));
            painter.setBrush(outlined ? QBrush(Qt::NoBrush) : QBrush(fill));
            // A bin wholly beyond the gauge has both edges clamped to the same x, and the minimum
            // width still leaves it a sliver at that end.
            painter.drawRoundedRect(QRectF(x0 + 0.5, Baseline - 6 - height, std::max(x1 - x0 - 1, 1.0), height), 1,
                                    1);
        }
    };
    // Outlines first, so the filled columns lie over them where the two overlap.
    columns(asBinned, true);
    columns(asShot, false);

    const NumberCulture& culture = ink.Culture();
    QString shot = "As shot";
    QString bin = "Binned 2×2";
    if (report->PixelScale) {
        shot += ", " + QString::fromStdString(culture.Format(*report->PixelScale, "0.00")) + "″/px";
        // A binned pixel covers twice the sky: 1.20 as shot reads 2.40 here.
        bin += ", " + QString::fromStdString(culture.Format(2 * *report->PixelScale, "0.00")) + "″/px";
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0, 5, 10, 10), 2, 2);
    ReportInk::Text(painter, shot, QPointF(16, 2), 12, ink.Night().White().color(), 600);
    // The second legend entry starts after the first one's measured text, its offset of 16 and a
    // gap of 22.
    const double p = ReportInk::Width(shot, 12, 600) + 16 + 22;
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(p, 5, 10, 10), 2, 2);
    ReportInk::Text(painter, bin, QPointF(p + 16, 2), 12, ink.Colour("#8B949E"), 400);

    for (int n = 1; n <= 8; ++n) {
        Centred(painter, QString::number(n), GaugeX(n, w), 98, 11.5, ink.Colour("#8B949E"), w);
    }
    Centred(painter, "pixels across a star's FWHM", w / 2, 116, 11, ink.Colour("#5B6573"), w);
    const QString blocky = "Blocky stars";
    const QString well = "Well sampled";
    const QString over = "Oversampled";
    ReportInk::Text(painter, blocky, QPointF(0, 134), 11.5, ink.Colour(RejectedColour), 400);
    // 2.75 is the middle of the flat stretch from 2.1 to 3.4; on a narrow gauge the label moves
    // right to stay 14 clear of the one before it.
    const double wellX = std::max(GaugeX(2.75, w) - ReportInk::Width(well, 11.5, 400) / 2,
                                  ReportInk::Width(blocky, 11.5, 400) + 14);
    ReportInk::Text(painter, well, QPointF(wellX, 134), 11.5, ink.Colour(KeptColour), 400);
    ReportInk::Text(painter, over, QPointF(std::max(0.0, w - ReportInk::Width(over, 11.5, 400)), 134), 11.5,
                    ink.Colour("#A38BE3"), 400);
    painter.setBrush(Qt::NoBrush);
}

} // namespace halvorn::app
