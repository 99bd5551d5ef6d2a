/*
 * Turns the QML point list into typed chart points, kept in m_plot, and has BuildUpCharts draw
 * them at the item's current size.
 */
#include "window/DriftPlot.h"

#include <QLocale>
#include <QVariantMap>

namespace halvorn::app {

std::vector<BuildUpCharts::DriftPoint> DriftPlot::PointsOf(const QVariantList& points) {
    std::vector<BuildUpCharts::DriftPoint> read;
    for (const QVariant& value : points) {
        const QVariantMap point = value.toMap();
        read.push_back({.X = point.value(QStringLiteral("X")).toDouble(),
                        .Y = point.value(QStringLiteral("Y")).toDouble(),
                        .Rotation = point.value(QStringLiteral("Rotation")).toDouble()});
    }
    return read;
}

void DriftPlot::paint(QPainter* painter) {
    BuildUpCharts::PaintDrift(*painter, size(), m_plot, current(), Vision(), QLocale());
}

} // namespace halvorn::app
