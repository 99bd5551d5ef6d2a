#pragma once

#include <string>

namespace halvorn::app {

// The current moment as the settings files write moments: "2026-12-28T14:10:00.1234567Z" (UTC, 100 ns).
std::string UtcNowText();

// The local date and time for the sign-in log: "2026-12-28 15:10:00.123".
std::string LocalNowLogText();

} // namespace halvorn::app
