/*
 * Writes a moment as local time with seven decimals and its offset, and reads such text back. The
 * writer splits the moment into whole seconds and 100-ns ticks, because the C time functions know
 * only seconds. The reader checks the fixed first 19 characters, then an optional fraction, then
 * what follows: nothing means local time, otherwise "Z" or an offset must end the text.
 */
#include "stores/LocalTimeText.h"

#include <fmt/format.h>

#include <cstdint>
#include <ctime>
#include <ratio>

namespace halvorn::app {

namespace {

using Clock = std::chrono::system_clock;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// The years the clock's nanoseconds hold with room to spare on either side.
constexpr int FirstYear = 1678;
constexpr int LastYear = 2261;

// The value is overwritten even on failure and may then hold only the leading digits, so it counts
// only when true is returned.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::string RoundTripLocalTime(Clock::time_point time) {
    // Rounding down rather than towards zero keeps the ticks positive before 1970: a quarter
    // second before the epoch is second -1 plus 2500000 * 3 = 7500000 ticks.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const std::int64_t ticks = std::chrono::duration_cast<Ticks>(time - seconds).count();
    const std::time_t whole = Clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&whole, &local);
    // The sign is taken off before the split into hours and minutes, or both parts would carry it:
    // -12600 seconds is -210 minutes, written "-03:30".
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}{}{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ticks, offsetMinutes < 0 ? '-' : '+',
                       offset / 60, offset % 60);
}

std::optional<Clock::time_point> ParseRoundTripTime(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test must stand before the separators are indexed; Digits checks its own range.
    if (!Digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || text[10] != 'T' || !Digits(text, 11, 2, hour) ||
        text[13] != ':' || !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    if (year < FirstYear || year > LastYear) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::size_t at = 19;
    std::int64_t ticks = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int places = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits past the seventh are read over but dropped, as a tick is the finest step
            // kept.
            if (places < 7) {
                ticks = ticks * 10 + (text[at] - '0');
            }
            ++places;
            ++at;
        }
        if (places == 0) {
            return std::nullopt;
        }
        // Fills up to seven places, so ".5" becomes 5000000 ticks.
        for (; places < 7; ++places) {
            ticks *= 10;
        }
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    std::time_t whole = 0;
    if (at == text.size()) {
        // Lets the C library decide whether summer time applied at that local time.
        fields.tm_isdst = -1;
        whole = std::mktime(&fields);
    } else {
        long offsetSeconds = 0;
        if (text[at] == 'Z' && at + 1 == text.size()) {
            offsetSeconds = 0;
        } else {
            int offsetHours = 0, offsetMinutes = 0;
            // The exact length is tested before the colon is indexed; "+05:30" is the six
            // characters expected.
            if ((text[at] != '+' && text[at] != '-') || text.size() != at + 6 ||
                !Digits(text, at + 1, 2, offsetHours) || text[at + 3] != ':' ||
                !Digits(text, at + 4, 2, offsetMinutes) || offsetHours > 14 || offsetMinutes > 59) {
                return std::nullopt;
            }
            offsetSeconds = (offsetHours * 60L + offsetMinutes) * 60L * (text[at] == '-' ? -1 : 1);
        }
        // The fields are read as if universal and the offset is taken off: 11:05 at +01:00 is
        // 10:05 universal time.
        whole = timegm(&fields) - offsetSeconds;
    }
    return Clock::from_time_t(whole) + std::chrono::duration_cast<Clock::duration>(Ticks(ticks));
}

} // namespace halvorn::app
