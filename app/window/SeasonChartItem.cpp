/*
 * Feeds the season chart painter from two weakly held objects, the plan and the report panel, and
 * schedules a redraw whenever the plan is replaced.
 */
#include "SeasonChartItem.h"

#include "viewmodels/report/ReportPanel.h"
#include "viewmodels/report/paint/SeasonChartPainter.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <QPainter>

namespace halvorn::app {

SeasonChartItem::SeasonChartItem(QQuickItem* parent) : ReportChartItem(parent) {
    setImplicitWidth(SeasonChartPainter::UnboundedWidth);
    setImplicitHeight(SeasonChartPainter::Height);
    connect(this, &SeasonChartItem::PlanChanged, this, [this] { update(); });
}

QObject* SeasonChartItem::PlanObject() const {
    return m_plan;
}

void SeasonChartItem::SetPlan(QObject* plan) {
    // An object of another type casts to null, so setting one clears the plan.
    auto* chosen = qobject_cast<TargetPlan*>(plan);
    if (m_plan == chosen) {
        return;
    }
    m_plan = chosen;
    emit PlanChanged();
}

void SeasonChartItem::paint(QPainter* painter) {
    // The ink comes from the report, so nothing is drawn without one.
    if (Report() == nullptr) {
        return;
    }
    SeasonChartPainter::Paint(*painter, size(), m_plan, Report()->Ink());
}

} // namespace halvorn::app
