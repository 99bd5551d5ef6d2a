#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// A date and time as the settings file keeps it: a wall-clock reading to 100 ns and what it is relative to (a
// local time with its offset from UTC, a UTC time, or no stated zone). The default is the smallest time,
// 0001-01-01T00:00:00 with no zone, which stands for "never".
struct DateTimeStamp {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

    enum class Zone {
        Unspecified, // written without a suffix
        Utc,         // written with "Z"
        Offset,      // a local time, written with its offset "+hh:mm"
    };

    std::chrono::local_time<Ticks> Time = std::chrono::local_days{std::chrono::year{1} / 1 / 1};
    Zone Kind = Zone::Unspecified;
    std::chrono::minutes Offset{0}; // local time minus UTC, for Zone::Offset

    bool operator==(const DateTimeStamp&) const = default;

    // ISO 8601: "2025-03-02T23:41:07.1234567+01:00"; the fraction only when it is not zero, without trailing
    // zeros.
    std::string ToString() const;

    // Reads ISO 8601 date-time text: a date, optionally "T" and hours and minutes, optionally seconds and a
    // fraction (digits past the seventh are dropped), optionally "Z" or an offset "+hh:mm" / "+hh". None for
    // anything else.
    static std::optional<DateTimeStamp> Parse(std::string_view text);
};

} // namespace halvorn::app
