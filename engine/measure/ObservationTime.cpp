/*
 * Parses header timestamps into a day count, seconds into the day and an optional zone offset, and
 * converts between day counts and calendar dates. Parsing strips blanks, then cuts the zone off
 * the end, then reads the date and time at fixed positions. The zone must go before the time is
 * read, because the time reader refuses trailing characters. The written clock is stored
 * unchanged, and the offset is applied only when epoch seconds are asked for.
 */
#include "measure/ObservationTime.h"

#include <array>
#include <charconv>
#include <fmt/format.h>

namespace halvorn {

namespace {

constexpr int SecondsPerMinute = 60;
constexpr int MinutesPerHour = 60;
constexpr int SecondsPerHour = 3600;
constexpr int SecondsPerDay = 86400;
constexpr int MaxHour = 23;
constexpr int MaxMinute = 59;
constexpr int MaxSecond = 59;
constexpr int MaxOffsetHours = 14; // the widest zone offsets in use
constexpr int MinYear = 1;
constexpr int MaxYear = 9999;

// Reads exactly `digits` decimal digits at text[at...].
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t digits) {
    // This check comes first so that the text[at] read below stays inside the text.
    if (at + digits > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + digits, value);
    // from_chars takes a leading minus and stops quietly at the first non-digit, so "-5" and "1a"
    // would both pass as two digits without the sign and end tests.
    if (error != std::errc() || end != text.data() + at + digits || text[at] == '-' || text[at] == '+') {
        return std::nullopt;
    }
    return value;
}

// The month must be 1 to 12, since it indexes the table; Parse checks that before calling.
int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> Days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[static_cast<std::size_t>(month - 1)];
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Splits a zone designator off the end of a date and time: "Z", or a sign after the time of day (position 16 or
// later, so that the date's own hyphens never count) followed by "hh", "hhmm" or "hh:mm". Returns false for a
// designator that is not well formed.
bool SplitZone(std::string_view& text, std::optional<int>& offsetMinutes) {
    // A trailing Z is accepted at any position, so a bare date may carry one, whereas a signed
    // zone needs a time of day in front of it.
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        text.remove_suffix(1);
        offsetMinutes = 0;
        return true;
    }
    constexpr std::size_t TimeEnd = 16; // "YYYY-MM-DDThh:mm"
    const std::size_t sign = text.find_last_of("+-");
    // A bare date has its last hyphen at position 7, so it counts as having no zone. In
    // "2024-01-01+02" the sign is at 10; it stays in the text and Parse then refuses it as a bad
    // separator.
    if (sign == std::string_view::npos || sign < TimeEnd) {
        return true;
    }
    const std::string_view zone = text.substr(sign + 1);
    const auto hours = Digits(zone, 0, 2);
    // Stays empty for a zone of any other length or shape, which the test below turns into a
    // failure.
    std::optional<int> minutes;
    if (zone.size() == 2) {
        minutes = 0;
    } else if (zone.size() == 4) {
        minutes = Digits(zone, 2, 2);
    } else if (zone.size() == 5 && zone[2] == ':') {
        minutes = Digits(zone, 3, 2);
    }
    if (!hours || !minutes || *hours > MaxOffsetHours || *minutes > MaxMinute) {
        return false;
    }
    // The sign covers hours and minutes together: "-0530" gives 5 * 60 + 30 = 330, then -330.
    const int offset = *hours * MinutesPerHour + *minutes;
    offsetMinutes = text[sign] == '-' ? -offset : offset;
    text = text.substr(0, sign);
    return true;
}

// "hh:mm[:ss[.fff...]]" as seconds into the day.
std::optional<double> TimeOfDay(std::string_view text) {
    if (text.size() < 5 || text[2] != ':') {
        return std::nullopt;
    }
    const auto hour = Digits(text, 0, 2);
    const auto minute = Digits(text, 3, 2);
    if (!hour || !minute || *hour > MaxHour || *minute > MaxMinute) {
        return std::nullopt;
    }
    double second = 0;
    if (text.size() > 5) {
        // After the minutes only a full ":ss" may follow, so lengths 6 and 7 are refused before
        // position 6 is read.
        if (text[5] != ':' || text.size() < 8) {
            return std::nullopt;
        }
        const auto whole = Digits(text, 6, 2);
        if (!whole || *whole > MaxSecond) {
            return std::nullopt;
        }
        second = *whole;
        if (text.size() > 8) {
            if (text[8] != '.' || text.size() == 9) {
                return std::nullopt;
            }
            // Each further digit weighs a tenth of the one before: "12.25" adds 2 * 0.1 and 5 *
            // 0.01 to 12. The number of digits is not limited.
            double scale = 0.1;
            for (std::size_t i = 9; i < text.size(); ++i) {
                if (text[i] < '0' || text[i] > '9') {
                    return std::nullopt;
                }
                second += (text[i] - '0') * scale;
                scale /= 10;
            }
        }
    }
    return *hour * double{SecondsPerHour} + *minute * double{SecondsPerMinute} + second;
}

} // namespace

std::optional<ObservationTime> ObservationTime::Parse(std::string_view text) {
    text = Trimmed(text);
    ObservationTime time;
    if (!SplitZone(text, time.OffsetMinutes)) {
        return std::nullopt;
    }
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    // The order of these tests matters: three successful reads prove at least 10 characters, so
    // positions 4 and 7 exist, and the month range is settled before DaysInMonth uses it.
    if (!year || !month || !day || text[4] != '-' || text[7] != '-' || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, *month)) {
        return std::nullopt;
    }
    time.Days = DaysFromCivil(*year, *month, *day);
    // A date alone keeps Seconds at 0. A separator with nothing after it passes an empty string
    // on, and TimeOfDay refuses that.
    if (text.size() > 10) {
        if (text[10] != 'T' && text[10] != ' ') {
            return std::nullopt;
        }
        const auto seconds = TimeOfDay(text.substr(11));
        if (!seconds) {
            return std::nullopt;
        }
        time.Seconds = *seconds;
    }
    return time;
}

double ObservationTime::EpochSeconds() const {
    // A zone ahead of universal time reaches the same clock reading earlier, so the offset is
    // subtracted: 12:00 at +02:00 is 43200 - 7200 = 36000 seconds into the day.
    const double offsetSeconds = OffsetMinutes.value_or(0) * double{SecondsPerMinute};
    return static_cast<double>(Days) * SecondsPerDay + Seconds - offsetSeconds;
}

std::optional<std::string> ObservationTime::DateText(std::int64_t days) {
    // The inverse of DaysFromCivil (Howard Hinnant's civil_from_days).
    days += 719468;
    // Day 0 is now 0000-03-01, and an era is 400 years or 146097 days. The adjustment for negative
    // counts makes the division round down, keeping dayOfEra within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // The corrections take out leap days so that 365 divides evenly. Day 1460 is the leap day
    // closing the fourth year: 1460 - 1 = 1459 gives year 3, where 1460 alone would give 4.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    // Months count from March as 0, so 10 and 11 are January and February of the next calendar
    // year. For 1970-01-01, dayOfYear is 306 and shiftedMonth 10, giving month 1, day 1 and year
    // 1969 + 1.
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < MinYear || year > MaxYear) {
        return std::nullopt;
    }
    return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::int64_t ObservationTime::DaysFromCivil(std::int64_t year, int month, int day) {
    // Starting the year in March puts the leap day at its end, so month lengths before it never
    // vary. For 2000-03-01 the era is 5 and dayOfEra 0, giving 5 * 146097 - 719468 = 11017. Month
    // and day are not checked here.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::string ObservationTime::ToString() const {
    return fmt::format("ObservationTime(Days={}, Seconds={}, OffsetMinutes={})", Days, Seconds,
                       OffsetMinutes ? std::to_string(*OffsetMinutes) : "none");
}

} // namespace halvorn
