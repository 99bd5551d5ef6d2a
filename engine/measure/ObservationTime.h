#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// A date and time as a frame header writes it (DATE-OBS): "YYYY-MM-DD", optionally followed by "T" or a blank and
// "hh:mm[:ss[.fff...]]", and an optional zone designator: "Z", or "+" / "-" with "hh", "hhmm" or "hh:mm". Blanks
// around the text are ignored. The date is proleptic Gregorian; a time with no zone is whatever clock the writer
// used (a camera's local time, or universal time), so it is kept as written.
struct ObservationTime {
    std::int64_t Days = 0;              // days of the written date from 1970-01-01
    double Seconds = 0;                 // seconds into that day, as written
    std::optional<int> OffsetMinutes{}; // the zone's offset ahead of universal time, minutes ("Z" is 0); absent
                                        // when the text names no zone

    // None for any other text, and for an impossible date or time (month 13, 24:00, second 60, ...).
    static std::optional<ObservationTime> Parse(std::string_view text);

    // Seconds from 1970-01-01 00:00 universal time; from that moment of the written clock when the text names no
    // zone.
    double EpochSeconds() const;

    // "yyyy-MM-dd" of a day count from 1970-01-01; none outside the years 1 ... 9999.
    static std::optional<std::string> DateText(std::int64_t days);

    // Days from 1970-01-01 of a proleptic Gregorian date.
    static std::int64_t DaysFromCivil(std::int64_t year, int month, int day);

    bool operator==(const ObservationTime&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
