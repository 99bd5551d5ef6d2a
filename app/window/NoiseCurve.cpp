/*
 * Turns the QML list of point maps into typed noise points and hands them to BuildUpCharts to
 * paint at the item's size.
 */
#include "window/NoiseCurve.h"

#include <QVariantMap>

namespace halvorn::app {

std::vector<BuildUpCharts::NoisePoint> NoiseCurve::PointsOf(const QVariantList& points) {
    std::vector<BuildUpCharts::NoisePoint> read;
    for (const QVariant& value : points) {
        const QVariantMap point = value.toMap();
        // The new point is filled in place through this reference, which stays valid because
        // `read` does not grow again until the next turn.
        BuildUpCharts::NoisePoint& made = read.emplace_back();
        made.Measured = point.value(QStringLiteral("Measured")).toDouble();
        made.Ideal = point.value(QStringLiteral("Ideal")).toDouble();
        made.Final = point.value(QStringLiteral("Final")).toBool();
        for (const QVariant& plane : point.value(QStringLiteral("Channels")).toList()) {
            made.Channels.push_back(plane.toDouble());
        }
    }
    return read;
}

void NoiseCurve::paint(QPainter* painter) {
    BuildUpCharts::PaintNoise(*painter, size(), m_plot, current(), Vision());
}

} // namespace halvorn::app
