#pragma once

#include <QString>

namespace halvorn::app {

// One line of a target's plan: the filter class with its filters, the next good night with its best window in the
// site's time, and what that night offers (usable time, the Moon, the good nights of the next two weeks; empty when
// there is no good night).
struct PlanLine {
    QString Label{};  // "Broadband (L, R, G, B)"
    QString Next{};   // "tomorrow night, 22:40–03:15"
    QString Detail{}; // "4.5 h · Moon 38% lit · 6 good nights in the next two weeks"

    bool operator==(const PlanLine&) const = default;
    QString ToString() const;
};

} // namespace halvorn::app
