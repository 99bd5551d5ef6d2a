/*
 * Turns dates and moments into zero-padded text, UtcText by way of DateText.
 */
#include "sky/UtcTime.h"

#include <fmt/format.h>

namespace halvorn {

std::string DateText(std::chrono::year_month_day date) {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

std::string UtcText(UtcTime time) {
    // Floor rounds towards the past even before 1970, so the clock part is never negative: one
    // tick before 1970 gives 1969-12-31T23:59:59.9999999Z.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::hh_mm_ss<UtcTicks> clock(time - day);
    return fmt::format("{}T{:02}:{:02}:{:02}.{:07}Z", DateText(std::chrono::year_month_day(day)), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count(), clock.subseconds().count());
}

} // namespace halvorn
