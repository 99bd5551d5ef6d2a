/*
 * Joins the three texts in one pass, so percent signs in them survive.
 */
#include "viewmodels/report/planner/PlanLine.h"

namespace halvorn::app {

QString PlanLine::ToString() const {
    return QStringLiteral("PlanLine { Label = %1, Next = %2, Detail = %3 }").arg(Label, Next, Detail);
}

} // namespace halvorn::app
