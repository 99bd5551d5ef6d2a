#pragma once

#include "sky/UtcTime.h"

#include <chrono>
#include <optional>
#include <string>

namespace halvorn {

// How much of one night a target can be imaged: astronomically dark hours, the part of them with the target high
// enough, the part of that the Moon allows, and the longest usable stretch.
struct PlanNight {
    std::chrono::year_month_day Evening{}; // the evening the night begins on
    double DarkHours = 0;                  // hours with the Sun below -18 degrees
    double UpHours = 0;                    // dark hours with the target at or above the minimum altitude
    double UsableHours = 0;                // of those, hours the Moon allows
    std::optional<UtcTime> StartUtc{};     // start of the longest usable stretch; none without one
    std::optional<UtcTime> EndUtc{};       // its end
    double MoonLit = 0;  // lit fraction of the Moon at the stretch's last slot, or at local midnight without one
    bool MoonUp = false; // the Moon was above the horizon during some slot of the stretch

    bool operator==(const PlanNight&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
