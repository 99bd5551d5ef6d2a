#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// "o"-style local time: "2026-12-28T11:05:00.1234567+01:00". The reading honours an offset, "Z" or none (local).
// Moments outside the clock's range (years before 1678 or after 2261, the zero date among them) read as none.
std::string RoundTripLocalTime(std::chrono::system_clock::time_point time);
std::optional<std::chrono::system_clock::time_point> ParseRoundTripTime(std::string_view text);

// The date that stands for no date at all: midnight of the first day of year 1, without an offset.
inline constexpr std::string_view ZeroDateText = "0001-01-01T00:00:00.0000000";

} // namespace halvorn::app
