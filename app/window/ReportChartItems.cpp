/*
 * Connects the report panel to the small charts drawn in QML. SetReport follows one panel's
 * signals and passes them on as the item's own; ReportChanged leads to a repaint, in which each
 * chart reads the panel afresh and leaves the drawing to SmallCharts or FieldCharts. The items
 * keep no copy of the report's figures, so a paint shows what the panel holds at that moment.
 */
#include "ReportChartItems.h"

#include "viewmodels/report/ReportPanel.h"
#include "viewmodels/report/paint/FieldCharts.h"
#include "viewmodels/report/paint/SmallCharts.h"

#include <QPainter>

namespace halvorn::app {

ReportChartItem::ReportChartItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &ReportChartItem::ReportChanged, this, [this] { update(); });
}

ReportPanel* ReportChartItem::Report() const {
    return m_report;
}

QObject* ReportChartItem::ReportObject() const {
    return m_report;
}

void ReportChartItem::SetReport(QObject* object) {
    // An object of another type casts to null, so it clears the report just as null does.
    ReportPanel* report = qobject_cast<ReportPanel*>(object);
    if (m_report == report) {
        return;
    }
    if (m_report) {
        // Without this the item would go on repainting for the panel it has left.
        disconnect(m_report, nullptr, this, nullptr);
    }
    m_report = report;
    if (m_report) {
        connect(m_report, &ReportPanel::NightReportChanged, this, &ReportChartItem::ReportChanged);
        connect(m_report, &ReportPanel::ReportFrameChanged, this, &ReportChartItem::ChosenFrameChanged);
    }
    // Both are emitted even when the report becomes null, so that bindings drop the old values.
    emit ReportChanged();
    emit ChosenFrameChanged();
}

SparklineItem::SparklineItem(QQuickItem* parent) : ReportChartItem(parent) {
    connect(this, &SparklineItem::LookChanged, this, [this] { update(); });
}

namespace {

std::vector<SparkPoint> Points(const ReportPanel* report, const QString& series) {
    if (report == nullptr || !report->NightReport()) {
        return {};
    }
    // Any series name other than "fwhm" gives the kept series.
    return series == "fwhm" ? report->NightReport()->FwhmSpark() : report->NightReport()->KeptSpark();
}

} // namespace

bool SparklineItem::HasPoints() const {
    // A single point does not count as a series to show; at least two are needed.
    return Points(Report(), m_series).size() > 1;
}

void SparklineItem::paint(QPainter* painter) {
    if (Report() == nullptr) {
        return;
    }
    const auto points = Points(Report(), m_series);
    // Any mode other than "line" draws bars.
    SmallCharts::Sparkline(*painter, size(), points, m_mode == "line" ? SparkMode::Line : SparkMode::Bars, m_stroke,
                           Report()->Ink());
}

SegmentBarItem::SegmentBarItem(QQuickItem* parent) : ReportChartItem(parent) {
    connect(this, &SegmentBarItem::ItemChanged, this, [this] { update(); });
}

void SegmentBarItem::paint(QPainter* painter) {
    if (Report() == nullptr) {
        return;
    }
    const auto& report = Report()->NightReport();
    // An index outside the filters gives a null item: with three filters, 0 to 2 are found, while
    // -1 and 3 are not. SegmentBar is still called then, with null.
    const FilterKept* item = report && m_item >= 0 && m_item < static_cast<int>(report->Filters.size())
                                 ? &report->Filters[static_cast<std::size_t>(m_item)]
                                 : nullptr;
    SmallCharts::SegmentBar(*painter, size(), item, Report()->Ink());
}

void SamplingGaugeItem::paint(QPainter* painter) {
    if (Report() != nullptr && Report()->NightReport()) {
        FieldCharts::SamplingGauge(*painter, size(), &*Report()->NightReport(), Report()->Ink());
    }
}

void FieldSticksItem::paint(QPainter* painter) {
    // The sticks depend on the night's optics, not on the night report, and nothing is drawn until
    // these are there.
    if (Report() != nullptr && Report()->NightOptics()) {
        FieldCharts::Sticks(*painter, size(), &Report()->NightOptics()->Optics, Report()->Ink());
    }
}

} // namespace halvorn::app
