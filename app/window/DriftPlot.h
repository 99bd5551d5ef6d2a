#pragma once

#include "services/BuildUpCharts.h"
#include "window/BuildUpChartItem.h"

#include <vector>

namespace halvorn::app {

// The build-up panel's drift plot (QML `DriftPlot`): its points are maps of X, Y and Rotation, one a frame added.
class DriftPlot : public BuildUpChartItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DriftPlot(QQuickItem* parent = nullptr) : BuildUpChartItem(parent) {}

    // The points as the chart reads them; a missing or odd member counts 0.
    static std::vector<BuildUpCharts::DriftPoint> PointsOf(const QVariantList& points);
    void paint(QPainter* painter) override;

protected:
    void ReadPoints(const QVariantList& points) override { m_plot = PointsOf(points); }

private:
    std::vector<BuildUpCharts::DriftPoint> m_plot;
};

} // namespace halvorn::app
