#pragma once

#include "sky/UtcTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// A moment in universal time to 100 ns, as the master library keeps the dates of masters and lights.
using Ticks = halvorn::UtcTicks;
using UtcTime = halvorn::UtcTime;

// 100-ns ticks from 0001-01-01 to 1970-01-01: stored file times count from the earlier day.
inline constexpr std::int64_t TicksBefore1970 = 621'355'968'000'000'000;

// A header's or the store's date text ("2024-03-01T21:05:33.25", "...Z", "...+02:00", a date alone) as universal
// time; a text naming no zone is taken as universal time. None for any text that is not such a date.
std::optional<UtcTime> ParseUtcDate(std::string_view text);

// The round-trip text of a moment: "yyyy-MM-ddTHH:mm:ss.fffffffZ", seven fractional digits.
std::string RoundTripText(UtcTime time);

} // namespace halvorn::app
