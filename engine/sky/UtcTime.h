#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>
#include <string>

namespace halvorn {

// A moment in universal time to 100 ns, the resolution the program's stored dates keep.
using UtcTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using UtcTime = std::chrono::sys_time<UtcTicks>;

// "yyyy-MM-dd" of a date.
std::string DateText(std::chrono::year_month_day date);

// The round-trip text of a moment: "yyyy-MM-ddTHH:mm:ss.fffffffZ", seven fractional digits.
std::string UtcText(UtcTime time);

} // namespace halvorn
