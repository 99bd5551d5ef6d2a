#pragma once

#include "ReportChartItems.h"

#include <QPointer>

namespace halvorn::app {

class TargetPlan;

// A plan's season chart in QML (`SeasonChart`): the plan's coming year of nights drawn by the season chart painter
// in the report's colours (`report`, the report panel, as the other report charts take it). It asks for the
// painter's height and, while nothing bounds it, its unbounded width; a change of `plan` redraws it.
class SeasonChartItem : public ReportChartItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SeasonChart)
    // The TargetPlan drawn; anything else draws nothing.
    Q_PROPERTY(QObject* plan READ PlanObject WRITE SetPlan NOTIFY PlanChanged)

public:
    explicit SeasonChartItem(QQuickItem* parent = nullptr);

    QObject* PlanObject() const;
    void SetPlan(QObject* plan);
    void paint(QPainter* painter) override;

signals:
    void PlanChanged();

private:
    QPointer<TargetPlan> m_plan;
};

} // namespace halvorn::app
