#include "stores/UtcDate.h"

#include "measure/ObservationTime.h"

#include <cmath>

namespace halvorn::app {

namespace {

constexpr std::int64_t TicksPerSecond = Ticks::period::den;
constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;

} // namespace

std::optional<UtcTime> ParseUtcDate(std::string_view text) {
    const auto written = ObservationTime::Parse(text);
    if (!written)
        return std::nullopt;
    // Whole ticks from the day and the seconds apart: seconds since 1970 in one double would lose the last digits.
    const std::int64_t ticks = written->Days * TicksPerDay +
                               std::llround(written->Seconds * static_cast<double>(TicksPerSecond)) -
                               std::int64_t{written->OffsetMinutes.value_or(0)} * 60 * TicksPerSecond;
    return UtcTime(Ticks(ticks));
}

std::string RoundTripText(UtcTime time) {
    return UtcText(time);
}

} // namespace halvorn::app
