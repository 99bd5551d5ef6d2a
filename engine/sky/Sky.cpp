#include "sky/Sky.h"

#include "common/InvariantNumber.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace halvorn {

namespace {

constexpr double Radian = std::numbers::pi / 180;
constexpr double FullCircle = 360;
constexpr double DaysPerCentury = 36525;
constexpr auto J2000 = std::chrono::sys_days(std::chrono::year(2000) / 1 / 1) + std::chrono::hours(12);

// The obliquity of the ecliptic, 23.439 degrees (J2000's is 23.4392911; the difference moves nothing by more than
// an arcsecond).
constexpr double Obliquity = 0.4090877233749509;

// The linear form of Greenwich mean sidereal time: its value at J2000 and its rate per day.
constexpr double SiderealAtJ2000 = 280.46061837;
constexpr double SiderealPerDay = 360.98564736629;

constexpr std::string_view Blanks = " \t\r\n\v\f";
constexpr std::string_view Separators = " :hmsd'\"";
constexpr std::string_view MinusSign = "\u2212";
constexpr std::string_view DegreeSign = "\u00b0";

// The remainder of a division by 360 brought into [0, 360).
double Wrap(double degrees) {
    return std::fmod(std::fmod(degrees, FullCircle) + FullCircle, FullCircle);
}

// The sine of an angle in degrees, reduced first so that large arguments keep their precision.
double SinDeg(double degrees) {
    return std::sin(std::fmod(degrees, FullCircle) * Radian);
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// Header texts may carry the typographic minus and the degree sign, both two or three bytes in UTF-8; the minus
// becomes '-' and the degree sign a blank (it separates parts like one).
std::string Normalise(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        if (text.starts_with(MinusSign)) {
            result += '-';
            text.remove_prefix(MinusSign.size());
        } else if (text.starts_with(DegreeSign)) {
            result += ' ';
            text.remove_prefix(DegreeSign.size());
        } else {
            result += text.front();
            text.remove_prefix(1);
        }
    }
    return result;
}

// A number as the invariant culture writes it; infinities and NaN are no angle.
std::optional<double> FiniteNumber(std::string_view text) {
    const auto value = ParseInvariantDouble(text);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> SplitParts(std::string_view text) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const auto end = text.find_first_of(Separators);
        if (end != 0) {
            parts.push_back(text.substr(0, end));
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return parts;
}

} // namespace

double Sky::DaysSinceJ2000(UtcTime time) {
    return std::chrono::duration<double, std::ratio<86400>>(time - J2000).count();
}

double Sky::LocalSiderealDegrees(UtcTime time, double longitudeDeg) {
    const double d = DaysSinceJ2000(time);
    return Wrap(SiderealAtJ2000 + SiderealPerDay * d + longitudeDeg);
}

double Sky::Altitude(UtcTime time, double raDeg, double decDeg, double latitudeDeg, double longitudeDeg) {
    const double hourAngle = (LocalSiderealDegrees(time, longitudeDeg) - raDeg) * Radian;
    const double dec = decDeg * Radian;
    const double lat = latitudeDeg * Radian;
    const double s = std::sin(dec) * std::sin(lat) + std::cos(dec) * std::cos(lat) * std::cos(hourAngle);
    return std::asin(std::clamp(s, -1.0, 1.0)) / Radian;
}

Sky::Equatorial Sky::FromEcliptic(double longitudeDeg, double latitudeDeg) {
    const double lambda = longitudeDeg * Radian;
    const double beta = latitudeDeg * Radian;
    const double ra =
        std::atan2(std::sin(lambda) * std::cos(Obliquity) - std::tan(beta) * std::sin(Obliquity), std::cos(lambda)) /
        Radian;
    const double dec =
        std::asin(std::sin(beta) * std::cos(Obliquity) + std::cos(beta) * std::sin(Obliquity) * std::sin(lambda)) /
        Radian;
    return {.RaDeg = std::fmod(ra + FullCircle, FullCircle), .DecDeg = dec};
}

// The Astronomical Almanac's low-precision Sun: mean anomaly and mean longitude with the two terms of the equation
// of centre.
Sky::SunPlace Sky::SunPosition(UtcTime time) {
    const double d = DaysSinceJ2000(time);
    const double g = std::fmod(357.528 + 0.9856003 * d, FullCircle);
    const double meanLongitude = std::fmod(280.46 + 0.9856474 * d, FullCircle);
    const double lambda = meanLongitude + 1.915 * SinDeg(g) + 0.02 * SinDeg(2 * g);
    const Equatorial place = FromEcliptic(lambda, 0);
    return {.RaDeg = place.RaDeg, .DecDeg = place.DecDeg, .EclipticLongitudeDeg = Wrap(lambda)};
}

// A low-precision Moon: the largest six terms in longitude and four in latitude, geocentric.
Sky::MoonPlace Sky::MoonPosition(UtcTime time) {
    const double t = DaysSinceJ2000(time) / DaysPerCentury;
    const double lambda = 218.32 + 481267.881 * t + 6.29 * SinDeg(134.9 + 477198.85 * t) -
                          1.27 * SinDeg(259.2 - 413335.38 * t) + 0.66 * SinDeg(235.7 + 890534.23 * t) +
                          0.21 * SinDeg(269.9 + 954397.7 * t) - 0.19 * SinDeg(357.5 + 35999.05 * t) -
                          0.11 * SinDeg(186.6 + 966404.05 * t);
    const double beta = 5.13 * SinDeg(93.3 + 483202.03 * t) + 0.28 * SinDeg(228.2 + 960400.87 * t) -
                        0.28 * SinDeg(318.3 + 6003.18 * t) - 0.17 * SinDeg(217.6 - 407332.2 * t);
    const Equatorial place = FromEcliptic(lambda, beta);
    const double sunLongitude = SunPosition(time).EclipticLongitudeDeg;
    const double cosElongation = std::cos((lambda - sunLongitude) * Radian) * std::cos(beta * Radian);
    return {.RaDeg = place.RaDeg, .DecDeg = place.DecDeg, .Illuminated = (1 - cosElongation) / 2};
}

double Sky::Separation(double ra1Deg, double dec1Deg, double ra2Deg, double dec2Deg) {
    const double dec1 = dec1Deg * Radian;
    const double dec2 = dec2Deg * Radian;
    const double c =
        std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos((ra1Deg - ra2Deg) * Radian);
    return std::acos(std::clamp(c, -1.0, 1.0)) / Radian;
}

std::optional<double> Sky::ParseAngle(std::string_view text, bool hours) {
    const std::string normalised = Normalise(text);
    std::string_view trimmed = Trim(normalised);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    if (trimmed.front() == '\'' || trimmed.back() == '\'') {
        const auto first = trimmed.find_first_not_of('\'');
        trimmed = first == std::string_view::npos
                      ? std::string_view()
                      : Trim(trimmed.substr(first, trimmed.find_last_not_of('\'') - first + 1));
    }
    const auto parts = SplitParts(trimmed);
    if (parts.empty()) {
        return std::nullopt;
    }
    // A lone number is degrees as written, even for right ascension: headers give RA in degrees that way.
    if (parts.size() == 1) {
        return FiniteNumber(parts.front());
    }
    // The sign belongs to the whole text, so that "-00 30 00" is half a degree south.
    const bool negative = trimmed.front() == '-';
    constexpr std::array<double, 3> Units = {1, 60, 3600};
    double sum = 0;
    for (size_t k = 0; k < std::min(parts.size(), Units.size()); ++k) {
        std::string_view part = parts[k];
        part.remove_prefix(std::min(part.find_first_not_of("+-"), part.size()));
        const auto value = FiniteNumber(part);
        if (!value) {
            return std::nullopt;
        }
        sum += *value / Units[k];
    }
    if (hours) {
        sum *= 15;
    }
    if (!std::isfinite(sum)) {
        return std::nullopt;
    }
    return negative ? -sum : sum;
}

} // namespace halvorn
