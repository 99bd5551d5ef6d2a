#pragma once

#include "sky/PlanNight.h"
#include "sky/UtcTime.h"

#include <chrono>
#include <optional>
#include <vector>

namespace halvorn {

// How the Moon may stand while a target is imaged.
enum class MoonTolerance {
    Broadband = 0,  // the Moon below the horizon or less than a quarter lit
    Narrowband = 1, // the Moon may be up and lit when it is far enough from the target
};

// Plans the nights of one target with the almanac: for each evening the dark hours, the hours the target stands at
// or above a minimum altitude, those the Moon allows, and the longest usable stretch. Angles are degrees,
// longitudes east-positive in [-180, 180], times universal time. Evenings lie in the years 1 to 9999.
class SkyPlanner {
public:
    SkyPlanner() = delete;

    static bool MoonAllows(MoonTolerance tolerance, double moonAltitudeDeg, double moonIlluminated,
                           double separationDeg);

    // The night that begins on `evening`, walked in 5-minute slots from local mean noon to the next; slots before
    // `earliest` do not count. Throws std::invalid_argument for an evening outside the years or a longitude outside
    // its range.
    static PlanNight Night(std::chrono::year_month_day evening, double raDeg, double decDeg, double latitudeDeg,
                           double longitudeDeg, double minAltitudeDeg, MoonTolerance tolerance,
                           std::optional<UtcTime> earliest = std::nullopt);

    // `count` nights from `firstEvening` on, planned in parallel; `earliest` holds for the first night only. Throws
    // std::invalid_argument for a negative count or evenings outside the years.
    static std::vector<PlanNight> Nights(std::chrono::year_month_day firstEvening, int count, double raDeg,
                                         double decDeg, double latitudeDeg, double longitudeDeg, double minAltitudeDeg,
                                         MoonTolerance tolerance, std::optional<UtcTime> earliest = std::nullopt);

    // The evening a moment belongs to at a longitude: the date of local mean time less 12 hours, so that the hours
    // after midnight belong to the evening before.
    static std::chrono::year_month_day EveningOf(UtcTime time, double longitudeDeg);
};

} // namespace halvorn
