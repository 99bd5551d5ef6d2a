/*
 * Answers sky questions from the command line and prints each answer as one line of JSON. A
 * command splits its arguments with Words::Parse, turns the texts into checked values through the
 * helpers in the unnamed namespace, passes those to Sky or SkyPlanner and dumps the result. Bad
 * input leaves as std::invalid_argument before the single print at the end, so standard output
 * gets a whole JSON document or nothing. The commands share only constants and can run in any
 * order.
 */
#include "Commands.h"

#include "common/InvariantNumber.h"
#include "sky/Sky.h"
#include "sky/SkyPlanner.h"
#include "stores/UtcDate.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view AlmanacUsage = "usage: hvtool almanac TIME --lat L --lon L [--ra RA --dec DEC]";
constexpr std::string_view PlanNightsUsage =
    "usage: hvtool plan-nights EVENING COUNT --ra RA --dec DEC --lat L --lon L --min-alt A "
    "[--moon broadband|narrowband] [--earliest TIME]";
constexpr std::string_view ParseAngleUsage = "usage: hvtool parse-angle TEXT [--hours]";
constexpr std::string_view EveningOfUsage = "usage: hvtool evening-of TIME --lon L";

// The words of a command: its positional arguments, its options with a value, and its flags. Each option may be
// given once; a word after an option is its value even when it begins with "-" (a negative angle).
struct Words {
    std::vector<std::string> Positional;
    // The transparent comparator std::less<> lets Required and Optional look up a string_view
    // directly; with the default comparator those find calls would not compile.
    std::map<std::string, std::string, std::less<>> Options;
    std::set<std::string, std::less<>> Flags;

    // Walks the words once, testing flags first, then options, then the "--" prefix, so only a
    // word in neither set can be unknown. "T --lat 50 --lon -8.5" gives one positional and two
    // options, because -8.5 is consumed as the value of --lon. A word with a single dash that
    // follows no option counts as positional. How many positionals are right is left to the
    // caller.
    static Words Parse(Arguments args, const std::set<std::string_view>& options,
                       const std::set<std::string_view>& flags, std::string_view usage) {
        Words words;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& word = args[i];
            if (flags.contains(word)) {
                // Repeating a flag changes nothing, since the set keeps one copy; repeating an
                // option is an error.
                words.Flags.insert(word);
            } else if (options.contains(word)) {
                // Refuses an option that is the last word, which also keeps args[++i] below within
                // range, and one that was given before.
                if (i + 1 == args.size() || words.Options.contains(word)) {
                    throw std::invalid_argument(std::string(usage));
                }
                words.Options[word] = args[++i];
            } else if (word.starts_with("--")) {
                throw std::invalid_argument(fmt::format("Unknown option {}\n{}", word, usage));
            } else {
                words.Positional.push_back(word);
            }
        }
        return words;
    }

    // The reference points into Options, so it is valid only while this Words object lives.
    const std::string& Required(std::string_view option, std::string_view usage) const {
        const auto found = Options.find(option);
        if (found == Options.end()) {
            throw std::invalid_argument(fmt::format("{} is missing\n{}", option, usage));
        }
        return found->second;
    }

    // Returns a copy, and tells an option that was left out (nullopt) from one given with an empty
    // text.
    std::optional<std::string> Optional(std::string_view option) const {
        const auto found = Options.find(option);
        return found == Options.end() ? std::nullopt : std::optional(found->second);
    }
};

// An angle as the almanac reads header texts: a number of degrees, or "12 30 00" style parts (hours of right
// ascension for --ra), held to the range given.
double Angle(const std::string& text, bool hours, std::string_view what, double limit) {
    const auto value = Sky::ParseAngle(text, hours);
    if (!value) {
        throw std::invalid_argument(fmt::format("{} '{}' is not an angle", what, text));
    }
    // The bound is inclusive on both sides: with a limit of 90, both 90 and -90 pass and 90.5 is
    // refused. The test is on degrees, so a right ascension written in hours is held to 360, not
    // to 24.
    if (std::abs(*value) > limit) {
        throw std::invalid_argument(fmt::format("{} {} is outside -{} to {} degrees", what, text, limit, limit));
    }
    return *value;
}

// Limits in degrees for Angle, which applies them to both signs: a right ascension may run from
// -360 to 360, a latitude, declination or minimum altitude from -90 to 90, and a longitude from
// -180 to 180.
constexpr double AnyRa = 360;
constexpr double Quarter = 90;
constexpr double HalfCircle = 180;

UtcTime Time(const std::string& text) {
    const auto time = app::ParseUtcDate(text);
    if (!time) {
        throw std::invalid_argument(
            fmt::format("'{}' is not a date and time in universal time, such as 2025-03-01T21:30:00Z", text));
    }
    return *time;
}

// Accepts a moment only when it falls exactly on midnight UTC. 2025-03-01T21:30:00Z floors to
// 2025-03-01 00:00, differs from it and is refused, so a time of day is never dropped silently.
std::chrono::year_month_day Evening(const std::string& text) {
    const auto time = app::ParseUtcDate(text);
    // The default sys_days is only a filler for a failed parse; the test below checks time first
    // and never compares against it.
    const auto day = time ? std::chrono::floor<std::chrono::days>(*time) : std::chrono::sys_days();
    if (!time || *time != day) {
        throw std::invalid_argument(fmt::format("'{}' is not a date such as 2025-03-01", text));
    }
    return std::chrono::year_month_day(day);
}

// Leaving out --moon means broadband. The words must match exactly, in lower case.
MoonTolerance Tolerance(const std::optional<std::string>& text) {
    if (!text || *text == "broadband") {
        return MoonTolerance::Broadband;
    }
    if (*text == "narrowband") {
        return MoonTolerance::Narrowband;
    }
    throw std::invalid_argument(fmt::format("--moon takes broadband or narrowband, not '{}'", *text));
}

// Moments that a night lacks become null instead of being left out, so each night has the same
// keys in the same order.
Json NightJson(const PlanNight& night) {
    const auto time = [](const std::optional<UtcTime>& moment) {
        return moment ? Json(UtcText(*moment)) : Json(nullptr);
    };
    return Json{{"Evening", DateText(night.Evening)}, {"DarkHours", night.DarkHours},
                {"UpHours", night.UpHours},           {"UsableHours", night.UsableHours},
                {"StartUtc", time(night.StartUtc)},   {"EndUtc", time(night.EndUtc)},
                {"MoonLit", night.MoonLit},           {"MoonUp", night.MoonUp}};
}

} // namespace

// Where the Sun, the Moon and optionally a target stand at a moment, seen from a place.
int RunAlmanac(Arguments args) {
    const Words words = Words::Parse(args, {"--lat", "--lon", "--ra", "--dec"}, {}, AlmanacUsage);
    // The comparison of the two contains calls is true when just one of --ra and --dec is given; a
    // target needs both or neither.
    if (words.Positional.size() != 1 || words.Options.contains("--ra") != words.Options.contains("--dec")) {
        throw std::invalid_argument(std::string(AlmanacUsage));
    }
    const UtcTime time = Time(words.Positional[0]);
    const double lat = Angle(words.Required("--lat", AlmanacUsage), false, "The latitude", Quarter);
    const double lon = Angle(words.Required("--lon", AlmanacUsage), false, "The longitude", HalfCircle);

    const Sky::SunPlace sun = Sky::SunPosition(time);
    const Sky::MoonPlace moon = Sky::MoonPosition(time);
    // Kept apart from the result because a target adds SeparationDeg to it. Json keeps insertion
    // order, so assigning "Moon" later places it after "Sun" and before "Target".
    Json moonJson{{"RaDeg", moon.RaDeg},
                  {"DecDeg", moon.DecDeg},
                  {"Illuminated", moon.Illuminated},
                  {"AltitudeDeg", Sky::Altitude(time, moon.RaDeg, moon.DecDeg, lat, lon)}};
    Json result{{"Time", UtcText(time)},
                {"DaysSinceJ2000", Sky::DaysSinceJ2000(time)},
                {"LocalSiderealDeg", Sky::LocalSiderealDegrees(time, lon)},
                {"Sun",
                 {{"RaDeg", sun.RaDeg},
                  {"DecDeg", sun.DecDeg},
                  {"EclipticLongitudeDeg", sun.EclipticLongitudeDeg},
                  {"AltitudeDeg", Sky::Altitude(time, sun.RaDeg, sun.DecDeg, lat, lon)}}}};
    if (const auto raText = words.Optional("--ra")) {
        const double ra = Angle(*raText, true, "The right ascension", AnyRa);
        // Required cannot fail here, as the check at the top has already paired --dec with --ra.
        const double dec = Angle(words.Required("--dec", AlmanacUsage), false, "The declination", Quarter);
        moonJson["SeparationDeg"] = Sky::Separation(moon.RaDeg, moon.DecDeg, ra, dec);
        result["Moon"] = moonJson;
        result["Target"] = Json{{"AltitudeDeg", Sky::Altitude(time, ra, dec, lat, lon)}};
    } else {
        result["Moon"] = moonJson;
    }
    fmt::print("{}\n", result.dump());
    return 0;
}

// The nights of a target from an evening on: dark, up and usable hours and the longest usable stretch of each.
int RunPlanNights(Arguments args) {
    const Words words = Words::Parse(args, {"--ra", "--dec", "--lat", "--lon", "--min-alt", "--moon", "--earliest"}, {},
                                     PlanNightsUsage);
    if (words.Positional.size() != 2) {
        throw std::invalid_argument(std::string(PlanNightsUsage));
    }
    const auto evening = Evening(words.Positional[0]);
    // Only the form of the count is checked; its size goes to SkyPlanner::Nights as it stands.
    const auto count = ParseInvariantInt(words.Positional[1]);
    if (!count) {
        throw std::invalid_argument(
            fmt::format("The number of nights '{}' is not a whole number", words.Positional[1]));
    }
    const double ra = Angle(words.Required("--ra", PlanNightsUsage), true, "The right ascension", AnyRa);
    const double dec = Angle(words.Required("--dec", PlanNightsUsage), false, "The declination", Quarter);
    const double lat = Angle(words.Required("--lat", PlanNightsUsage), false, "The latitude", Quarter);
    const double lon = Angle(words.Required("--lon", PlanNightsUsage), false, "The longitude", HalfCircle);
    const double minAlt = Angle(words.Required("--min-alt", PlanNightsUsage), false, "The minimum altitude", Quarter);
    const MoonTolerance tolerance = Tolerance(words.Optional("--moon"));
    const auto earliestText = words.Optional("--earliest");
    // Without --earliest this stays empty, while a malformed time throws in Time instead of being
    // ignored.
    const std::optional<UtcTime> earliest = earliestText ? std::optional(Time(*earliestText)) : std::nullopt;

    // Starting from an explicit array makes an empty plan print as [] and not as null.
    Json nights = Json::array();
    for (const PlanNight& night : SkyPlanner::Nights(evening, *count, ra, dec, lat, lon, minAlt, tolerance, earliest)) {
        nights.push_back(NightJson(night));
    }
    fmt::print("{}\n", nights.dump());
    return 0;
}

// An angle read as from a header text; Degrees is null when the text holds none.
int RunParseAngle(Arguments args) {
    const Words words = Words::Parse(args, {}, {"--hours"}, ParseAngleUsage);
    if (words.Positional.size() != 1) {
        throw std::invalid_argument(std::string(ParseAngleUsage));
    }
    // Calls the parser directly and not through Angle, so no range is applied here and unreadable
    // text still ends with exit code 0.
    const auto degrees = Sky::ParseAngle(words.Positional[0], words.Flags.contains("--hours"));
    fmt::print("{}\n", Json{{"Degrees", degrees ? Json(*degrees) : Json(nullptr)}}.dump());
    return 0;
}

// The evening a moment belongs to at a longitude.
int RunEveningOf(Arguments args) {
    const Words words = Words::Parse(args, {"--lon"}, {}, EveningOfUsage);
    if (words.Positional.size() != 1) {
        throw std::invalid_argument(std::string(EveningOfUsage));
    }
    const UtcTime time = Time(words.Positional[0]);
    const double lon = Angle(words.Required("--lon", EveningOfUsage), false, "The longitude", HalfCircle);
    fmt::print("{}\n", Json{{"Evening", DateText(SkyPlanner::EveningOf(time, lon))}}.dump());
    return 0;
}

} // namespace halvorn::hvtool
