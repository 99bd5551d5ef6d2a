/*
 * Turns the figures of a night's report into the short texts a person reads: night names,
 * durations, clock times, the equipment line, the sampling advice and the whole report as plain
 * text. Header cards pass through HeaderValue, which strips blanks and quotes, before Header or
 * Text hands them to RigLine. Night keys pass through ParseNightKey and DayAfter, and a key that
 * can't be read is shown as it stands instead of failing. ToText joins finished members and these
 * helpers line by line, leaving out lines that have no content.
 */
#include "workflow/report/SessionReport.h"

#include "common/InvariantNumber.h"
#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "measure/ObservationTime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <regex>

namespace halvorn {

namespace {

constexpr std::array<std::string_view, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::int64_t SecondsPerDay = 86'400;
// Derived focal ratios outside this range come from an aperture card that holds something else (a lens's
// aperture number, a typo); a stated FOCRATIO is shown as written.
constexpr double SmallestDerivedRatio = 1;
constexpr double LargestDerivedRatio = 32;

std::string Formatted(double value, std::string_view pattern) {
    return NumberCulture::Invariant().Format(value, pattern);
}

struct CivilDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};

// Reads exactly "yyyy-MM-dd" of a real date.
std::optional<CivilDate> ParseNightKey(std::string_view night) {
    if (night.size() != 10 || night[4] != '-' || night[7] != '-') {
        return std::nullopt;
    }
    for (const std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (night[at] < '0' || night[at] > '9') {
            return std::nullopt;
        }
    }
    // Needs no error path, because the loop above has already made sure that these positions hold
    // digits.
    const auto digits = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            value = value * 10 + (night[i] - '0');
        }
        return value;
    };
    const CivilDate date{digits(0, 4), digits(5, 2), digits(8, 2)};
    const std::int64_t days = ObservationTime::DaysFromCivil(date.Year, date.Month, date.Day);
    // The trip through the day count rejects dates that don't exist: 2023-02-30 can't come back as
    // the same text. A day count without a date text compares unequal as well, so it ends here
    // too.
    if (date.Year < 1 || ObservationTime::DateText(days) != std::string(night)) {
        return std::nullopt;
    }
    return date;
}

// Goes through the day count, so month and year ends need no special case: 2023-12-31 gives
// 2024-01-01.
std::optional<CivilDate> DayAfter(const CivilDate& date) {
    const std::optional<std::string> next =
        ObservationTime::DateText(ObservationTime::DaysFromCivil(date.Year, date.Month, date.Day) + 1);
    return next ? ParseNightKey(*next) : std::nullopt;
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// Nothing means the keyword is absent, while a card that is present but blank gives an empty
// string. Quotes are stripped from the ends only, and a value of nothing but quotes becomes empty.
// Blanks inside the quotes stay.
std::optional<std::string> HeaderValue(const ReportRow& row, std::string_view keyword) {
    const auto found = row.Result->Header.find(keyword);
    if (found == row.Result->Header.end()) {
        return std::nullopt;
    }
    std::string value = Trimmed(found->second);
    if (!value.empty() && (value.front() == '\'' || value.back() == '\'')) {
        const std::size_t first = value.find_first_not_of('\'');
        value = first == std::string::npos ? std::string() : value.substr(first, value.find_last_not_of('\'') - first + 1);
    }
    return value;
}

// Searches anywhere in the text and ignores case. The word boundaries keep short names from
// matching inside longer words: "eq 5" matches, "seq 5" doesn't. The expression is static, so it
// is compiled on the first call only.
bool NamesMount(const std::string& telescope) {
    static const std::regex mount(
        R"(\bmount\b|eqmod|eqdir|eqascom|synscan|onstep|simulator|ioptron|\bcem\s?\d|\bgem\s?\d|\bh?eq\s?\d|\bam\s?\d\b|paramount|losmandy|10micron|rainbow|\bcgx|\bcgem|\bavx\b|nexstar|skywatcher eq|mach\s?\d)",
        std::regex::ECMAScript | std::regex::icase);
    return std::regex_search(telescope, mount);
}

} // namespace

// A night runs over two dates, so 2024-03-14 becomes "14/15 Mar" and 2024-03-31 becomes "31 Mar/1
// Apr". Both months come from parsed dates, which keeps the index into MonthNames between 0 and
// 11.
std::string SessionReport::NightLabel(std::string_view night) {
    const std::optional<CivilDate> date = ParseNightKey(night);
    const std::optional<CivilDate> next = date ? DayAfter(*date) : std::nullopt;
    if (!next) {
        return std::string(night);
    }
    const std::string_view nextMonth = MonthNames[next->Month - 1];
    if (date->Month == next->Month) {
        return fmt::format("{}/{} {}", date->Day, next->Day, nextMonth);
    }
    return fmt::format("{} {}/{} {}", date->Day, MonthNames[date->Month - 1], next->Day, nextMonth);
}

std::string SessionReport::NightWithYear() const {
    const std::optional<CivilDate> date = ParseNightKey(Night);
    const std::optional<CivilDate> next = date ? DayAfter(*date) : std::nullopt;
    if (!next) {
        return Night;
    }
    // The year is that of the second date, so 2023-12-31 reads "Night of 31 Dec/1 Jan 2024".
    return fmt::format("Night of {} {:04}", NightLabel(Night), next->Year);
}

std::string SessionReport::Duration(double seconds) {
    // Rounds to whole minutes, with halves going to the even minute in the default rounding mode:
    // 90 s gives 2 and 150 s gives 2 as well. NaN counts as 0, and the clamp on the next line
    // keeps the cast to an integer defined for huge values.
    const double minutes = std::isfinite(seconds) ? std::nearbyint(seconds / 60) : 0;
    const long long whole = static_cast<long long>(std::clamp(minutes, -1e15, 1e15));
    // A positive time that rounds to nothing, such as 20 s, must not read as "0 min"; only a true
    // zero does.
    if (whole == 0 && seconds > 0) {
        return "< 1 min";
    }
    if (whole >= 60) {
        return fmt::format("{} h {:02} min", whole / 60, whole % 60);
    }
    return fmt::format("{} min", whole);
}

std::string SessionReport::KeptDuration(double keptSeconds, double totalSeconds) {
    const std::string kept = Duration(keptSeconds);
    const std::string total = Duration(totalSeconds);
    // Rounding can hide a loss: 3,590 s kept of 3,600 s both read "1 h 00 min", so the kept time
    // is shown as "< 1 h 00 min".
    return keptSeconds < totalSeconds && kept == total ? "< " + total : kept;
}

std::optional<UtcTime> SessionReport::Utc(const ReportRow& row) {
    if (!row.Result->DateObs) {
        return std::nullopt;
    }
    const std::optional<ObservationTime> time = ObservationTime::Parse(*row.Result->DateObs);
    if (!time) {
        return std::nullopt;
    }
    // The offset says how far the written time is ahead of universal time, so it is subtracted:
    // 20:00 at +120 minutes is 18:00 UTC. A time without an offset is taken as universal time
    // already.
    const std::int64_t offsetSeconds = static_cast<std::int64_t>(time->OffsetMinutes.value_or(0)) * 60;
    return UtcTime(UtcTicks((time->Days * SecondsPerDay - offsetSeconds) * TicksPerSecond +
                            std::llround(time->Seconds * TicksPerSecond)));
}

// The order of the keywords is their priority. A card that is missing, unreadable or not finite
// passes the turn to the next one, but a zero or negative number counts as found, so callers that
// need a positive value check for it themselves.
std::optional<double> SessionReport::Header(const ReportRow& row, std::initializer_list<std::string_view> keywords) {
    for (const std::string_view keyword : keywords) {
        const std::optional<std::string> value = HeaderValue(row, keyword);
        if (!value) {
            continue;
        }
        const std::optional<double> number = ParseInvariantDouble(*value);
        if (number && std::isfinite(*number)) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SessionReport::Text(const ReportRow& row, std::string_view keyword) {
    std::optional<std::string> value = HeaderValue(row, keyword);
    if (!value) {
        return std::nullopt;
    }
    // HeaderValue trims outside the quotes only, so the padding inside a quoted card is removed
    // here. A card left empty then counts as missing.
    value = Trimmed(*value);
    return value->empty() ? std::nullopt : value;
}

std::string SessionReport::RigLine(const ReportRow& row, std::optional<double> pixelScale) {
    const std::optional<std::string> telescope = Text(row, "TELESCOP");
    // When TELESCOP names the mount instead of the optics, it moves from the front of the line to
    // the "on ..." part further back.
    const bool mount = telescope && NamesMount(*telescope);

    const std::optional<double> focalLength = Header(row, {"FOCALLEN"});
    std::optional<double> ratio = Header(row, {"FOCRATIO"});
    // The ratio is derived only when no FOCRATIO can be read: 400 mm over an aperture of 72 mm
    // gives 5.56, shown as f/5.6. An aperture card holding 5.6 would give about 71 and is dropped
    // by the range check.
    if (!ratio && focalLength && *focalLength > 0) {
        const std::optional<double> aperture = Header(row, {"APTDIA", "APERTURE"});
        if (aperture && *aperture > 0) {
            const double derived = *focalLength / *aperture;
            if (derived >= SmallestDerivedRatio && derived <= LargestDerivedRatio) {
                ratio = derived;
            }
        }
    }
    std::string optics;
    if (focalLength && *focalLength > 0) {
        optics = Formatted(*focalLength, "0") + " mm";
        if (ratio && *ratio > 0) {
            optics += " f/" + Formatted(*ratio, "0.#");
        }
    }

    std::vector<std::string> first;
    if (telescope && !mount) {
        first.push_back(*telescope);
    }
    if (!optics.empty()) {
        first.push_back(optics);
    }
    std::vector<std::string> parts;
    if (!first.empty()) {
        parts.push_back(fmt::format("{}", fmt::join(first, ", ")));
    }
    if (std::optional<std::string> camera = Text(row, "INSTRUME")) {
        parts.push_back(*camera);
    }
    if (pixelScale) {
        parts.push_back(Formatted(*pixelScale, "0.00") + "″ per pixel");
    }
    if (mount) {
        parts.push_back("on " + *telescope);
    }
    if (std::optional<std::string> site = Text(row, "OBSERVAT")) {
        parts.push_back(*site);
    }
    return fmt::format("{}", fmt::join(parts, " · "));
}

std::string SessionReport::Sampling(std::span<const ReportFrame> frames) {
    std::vector<double> sizes;
    std::vector<double> keptSizes;
    for (const ReportFrame& frame : frames) {
        if (const std::optional<double> size = frame.FwhmPx()) {
            sizes.push_back(*size);
            if (frame.Kept()) {
                keptSizes.push_back(*size);
            }
        }
    }
    // With no kept frame that has a size, the advice rests on all measured frames instead of
    // falling silent.
    const std::vector<double>& chosen = keptSizes.empty() ? sizes : keptSizes;
    if (chosen.empty()) {
        return {};
    }
    const auto [low, high] = std::minmax_element(chosen.begin(), chosen.end());
    std::string advice = "Stars span " + Formatted(*low, "0.0") + "-" + Formatted(*high, "0.0") + " px";
    // The smallest size decides, since it is the first to suffer from binning. From 4 px up, half
    // of it is still at least 2 px: a span of 4.2-6.0 px becomes 2.1-3.0 px. A smallest size of 3
    // px is left unbinned, and one below 2 px is undersampled.
    if (*low / 2 >= 2) {
        advice += ": oversampled. Binning 2×2 keeps the detail (" + Formatted(*low / 2, "0.0") + "-" +
                  Formatted(*high / 2, "0.0") +
                  " px), doubles the signal-to-noise per pixel and quarters the files.";
    } else if (*low >= 2) {
        advice += ": well sampled - don't bin.";
    } else {
        advice += ": undersampled, stars look blocky - drizzle when stacking.";
    }
    return advice;
}

std::string SessionReport::UtcSeconds(UtcTime time) {
    const std::int64_t utc = time.time_since_epoch().count();
    // Integer division cuts towards zero, so times before the epoch are rounded down by hand here
    // and for the days. Half a second before the epoch gives second -1, day -1 and 86,399 s in
    // that day, which is 23:59:59 of the day before.
    const std::int64_t seconds = utc >= 0 ? utc / TicksPerSecond : -((-utc + TicksPerSecond - 1) / TicksPerSecond);
    const std::int64_t days = seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
    const std::int64_t inDay = seconds - days * SecondsPerDay;
    return fmt::format("{}T{:02}:{:02}:{:02}Z", ObservationTime::DateText(days).value_or("?"), inDay / 3600,
                       inDay / 60 % 60, inDay % 60);
}

std::string SessionReport::ClockText(UtcTime utc, int offsetMinutes) {
    // Shifting the time first makes the universal time text show the local clock: 23:30 UTC with
    // 120 minutes gives 01:30:00. The cut at 11 relies on the ten characters of the date and the
    // "T"; if the date came out as "?", the result is empty.
    return UtcSeconds(utc + std::chrono::minutes(offsetMinutes)).substr(11, 8);
}

std::string SessionReport::ToText() const {
    constexpr std::string_view End = "\r\n";
    // A string_view can't be added to a std::string with +, hence the conversions of End; += takes
    // it directly.
    std::string text = Target + " - " + NightWithYear() + std::string(End);
    text += Rig + std::string(End);
    text += "Kept " + KeptFramesText() + " frames: " + KeptTimeText() + " " + ShotTimeText() + ".";
    // The median is written only when there are kept sizes to take it from.
    if (!KeptSizes().empty()) {
        text += " Median FWHM of the kept frames " + MedianFwhmText() + " (" + BestFwhmText() + ").";
    }
    text += End;
    for (const FilterKept& filter : Filters) {
        text += "  " + filter.Filter + ": " + Duration(filter.KeptSeconds) + " " + filter.ShotText() + std::string(End);
    }
    if (!Losses.empty()) {
        std::vector<std::string> texts;
        for (const LegendItem& loss : Losses) {
            texts.push_back(loss.Text);
        }
        text += fmt::format("Lost: {}{}", fmt::join(texts, "; "), End);
    }
    if (!SamplingText.empty()) {
        text += SamplingText + std::string(End);
    }
    if (!AllNights.empty()) {
        text += AllNights + std::string(End);
    }
    text += "Graded with Veldrin" + std::string(End);
    return text;
}

std::string FilterKept::KeptText() const {
    // Uses KeptDuration, so a filter that lost only seconds doesn't look as if it kept everything.
    return SessionReport::KeptDuration(KeptSeconds, ShotSeconds);
}

std::string FilterKept::ShotText() const {
    return "of " + SessionReport::Duration(ShotSeconds);
}

} // namespace halvorn
