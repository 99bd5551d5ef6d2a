/*
 * Converts a date, an optional time and an optional zone to and from text. Parsing moves one index
 * through the text, and the helpers advance it only when they succeed. The clock time is kept as
 * written, with the offset stored beside it and never applied to it.
 */
#include "settings/DateTimeStamp.h"

#include <fmt/format.h>

namespace halvorn::app {

namespace {

using namespace std::chrono;

// Seven digits of a second, so one tick is 100 nanoseconds.
constexpr int FractionDigits = 7;
constexpr int MaxOffsetHours = 14;

// Reads exactly `count` digits at `at`, moving past them.
std::optional<int> Digits(std::string_view text, std::size_t& at, int count) {
    if (at + static_cast<std::size_t>(count) > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // Moved only once every digit has passed, so a failed read leaves the position unchanged.
    at += static_cast<std::size_t>(count);
    return value;
}

// Steps over the character only if it is next, which lets callers test for optional parts without
// losing their place.
bool Take(std::string_view text, std::size_t& at, char expected) {
    if (at < text.size() && text[at] == expected) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

std::string DateTimeStamp::ToString() const {
    // Rounds down rather than toward zero, so a time before 1970 still gets the right day and a
    // time of day that is not negative.
    const auto day = floor<days>(Time);
    const year_month_day date{day};
    const hh_mm_ss<Ticks> clock{Time - day};
    auto text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                            static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                            clock.hours().count(), clock.minutes().count(), clock.seconds().count());
    if (const auto fraction = clock.subseconds().count(); fraction != 0) {
        // The padding keeps leading zeros: 500000 ticks become "0500000" and then ".05". A nonzero
        // fraction always leaves at least one digit.
        auto digits = fmt::format("{:07}", fraction);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    if (Kind == Zone::Utc) {
        text += "Z";
    } else if (Kind == Zone::Offset) {
        const auto total = Offset.count();
        // The sign is split off so that the division and remainder stay positive: -210 minutes
        // gives "-03:30".
        const auto size = total < 0 ? -total : total;
        text += fmt::format("{}{:02}:{:02}", total < 0 ? '-' : '+', size / 60, size % 60);
    }
    return text;
}

std::optional<DateTimeStamp> DateTimeStamp::Parse(std::string_view text) {
    std::size_t at = 0;
    const auto yearValue = Digits(text, at, 4);
    if (!yearValue || !Take(text, at, '-')) {
        return std::nullopt;
    }
    const auto monthValue = Digits(text, at, 2);
    if (!monthValue || !Take(text, at, '-')) {
        return std::nullopt;
    }
    const auto dayValue = Digits(text, at, 2);
    if (!dayValue) {
        return std::nullopt;
    }
    const year_month_day date{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                              day{static_cast<unsigned>(*dayValue)}};
    // The calendar check refuses 30 February or month 13 but accepts year 0, which is therefore
    // refused separately.
    if (*yearValue < 1 || !date.ok()) {
        return std::nullopt;
    }
    DateTimeStamp stamp;
    Ticks timeOfDay{0};
    if (Take(text, at, 'T')) {
        const auto hour = Digits(text, at, 2);
        if (!hour || *hour > 23 || !Take(text, at, ':')) {
            return std::nullopt;
        }
        const auto minute = Digits(text, at, 2);
        if (!minute || *minute > 59) {
            return std::nullopt;
        }
        timeOfDay = hours{*hour} + minutes{*minute};
        // Seconds may be left out, but a fraction is read only after them.
        if (Take(text, at, ':')) {
            const auto second = Digits(text, at, 2);
            if (!second || *second > 59) {
                return std::nullopt;
            }
            timeOfDay += seconds{*second};
            if (Take(text, at, '.')) {
                std::int64_t fraction = 0;
                int count = 0;
                for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++count) {
                    // Digits past the seventh are stepped over and dropped, not rounded, which
                    // also keeps the number from overflowing.
                    if (count < FractionDigits) {
                        fraction = fraction * 10 + (text[at] - '0');
                    }
                }
                if (count == 0) {
                    return std::nullopt;
                }
                // Scales a short fraction to ticks: ".05" is read as 5 with two digits, and five
                // more zeros make 500000.
                for (int pad = count; pad < FractionDigits; ++pad) {
                    fraction *= 10;
                }
                timeOfDay += Ticks{fraction};
            }
        }
        if (Take(text, at, 'Z')) {
            stamp.Kind = Zone::Utc;
        } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            const bool negative = text[at++] == '-';
            const auto offsetHours = Digits(text, at, 2);
            int offsetMinutes = 0;
            if (!offsetHours) {
                return std::nullopt;
            }
            // The minutes of an offset are optional, so "+02" equals "+02:00".
            if (Take(text, at, ':')) {
                const auto value = Digits(text, at, 2);
                if (!value || *value > 59) {
                    return std::nullopt;
                }
                offsetMinutes = *value;
            }
            const int total = *offsetHours * 60 + offsetMinutes;
            // Tested on the total, so 14:00 passes and 14:01 fails, whichever the sign.
            if (total > MaxOffsetHours * 60) {
                return std::nullopt;
            }
            stamp.Kind = Zone::Offset;
            stamp.Offset = minutes{negative ? -total : total};
        }
    }
    // Refuses leftover text, including a zone straight after a date, as in "2024-01-05Z".
    if (at != text.size()) {
        return std::nullopt;
    }
    stamp.Time = local_days{date} + timeOfDay;
    return stamp;
}

} // namespace halvorn::app
