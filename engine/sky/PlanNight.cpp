/*
 * Formats one night's figures as a single line of text.
 */
#include "sky/PlanNight.h"

#include <fmt/format.h>

namespace halvorn {

namespace {

// UtcText is called only when a time is present; a night without a usable stretch prints "none"
// twice.
std::string OptionalTime(const std::optional<UtcTime>& time) {
    return time ? UtcText(*time) : "none";
}

} // namespace

std::string PlanNight::ToString() const {
    return fmt::format("PlanNight {{ Evening = {}, DarkHours = {}, UpHours = {}, UsableHours = {}, StartUtc = {}, "
                       "EndUtc = {}, MoonLit = {}, MoonUp = {} }}",
                       DateText(Evening), DarkHours, UpHours, UsableHours, OptionalTime(StartUtc), OptionalTime(EndUtc),
                       MoonLit, MoonUp);
}

} // namespace halvorn
