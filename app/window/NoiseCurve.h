#pragma once

#include "services/BuildUpCharts.h"
#include "window/BuildUpChartItem.h"

#include <vector>

namespace halvorn::app {

// The build-up panel's noise curve (QML `NoiseCurve`): its points are maps of Measured, Ideal, Final and Channels.
class NoiseCurve : public BuildUpChartItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit NoiseCurve(QQuickItem* parent = nullptr) : BuildUpChartItem(parent) {}

    // The points as the chart reads them; a missing or odd member counts 0.
    static std::vector<BuildUpCharts::NoisePoint> PointsOf(const QVariantList& points);
    void paint(QPainter* painter) override;

protected:
    void ReadPoints(const QVariantList& points) override { m_plot = PointsOf(points); }

private:
    std::vector<BuildUpCharts::NoisePoint> m_plot;
};

} // namespace halvorn::app
