/*
 * Gathers the light rows of one target and hands them to TargetPlan::Build with the moment, a
 * narrowband test, the colours and the panel's plan cache.
 */
#include "viewmodels/handoffs/HandOffsPanel.h"

#include "viewmodels/common/FrameRow.h"

#include <QTimeZone>

#include <chrono>

namespace halvorn::app {

std::shared_ptr<TargetPlan> HandOffsPanel::PlanFor(const QString& target, std::optional<UtcTime> now) {
    // Null when the panel was given no light rows or no colours; the colours are dereferenced
    // below.
    if (!m_needs.LightRows || m_needs.Colours == nullptr) {
        return nullptr;
    }
    const QString wanted = target.trimmed();
    std::vector<const FrameRow*> rows;
    for (const FrameRow* row : m_needs.LightRows()) {
        // Both names are trimmed and compared without case, so " m31" takes the rows of "M31 ".
        if (row->TargetName().trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            rows.push_back(row);
        }
    }
    // The caller's moment comes first, then the panel's own clock, then the system clock.
    const UtcTime moment = now ? *now
                           : m_needs.Now
                               ? m_needs.Now()
                               : std::chrono::time_point_cast<UtcTicks>(std::chrono::system_clock::now());
    // One reading of the stored filter types serves every row of the plan.
    const SessionFilters filters = Filters();
    const auto narrowband = [&filters](const FrameRow& row) {
        return filters.IsNarrowbandFrame(row.Result(), row.TargetName().toStdString());
    };
    return TargetPlan::Build(wanted, rows, narrowband, moment,
                             {.Culture = m_needs.Culture,
                              .Colours = *m_needs.Colours,
                              .Zone = QTimeZone::systemTimeZone(),
                              .Kept = m_planCache});
}

} // namespace halvorn::app
