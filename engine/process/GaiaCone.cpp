/*
 * Builds the query for a cone of stars, names and labels the cache file for its answer, and reads
 * that answer back. The file name is coarse, in quarter degrees, so nearby cones can share one
 * file; the finer centre and radius stand in its first line, which CacheHeader writes and
 * CacheCovers checks against the cone asked. QueryText and CacheHeader must be given the same
 * radius, since both derive the faint limit from it and the label would otherwise not match the
 * content.
 */
#include "process/GaiaCone.h"

#include "common/InvariantNumber.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace halvorn::GaiaCone {

namespace {

// The leading # makes ParseVizieRTsv pass over this line as a comment, so a cache file can be
// parsed whole.
constexpr std::string_view HeaderMark = "#veldrin-cone ";
constexpr std::size_t ExpectedStars = 512;
constexpr double QuartersPerDegree = 4.0;

// Nearest integer with halves to the even neighbour (the default rounding mode).
long long RoundHalfEven(double value) {
    return std::llrint(value);
}

// fmod keeps the sign of its first argument: -370 leaves -10, which becomes 350.
double NormalisedRa(double raDeg) {
    const double ra = std::fmod(raDeg, 360.0);
    return ra < 0 ? ra + 360.0 : ra;
}

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The parts are views into text, which must outlive them. Empty parts are kept, so a blank column
// does not shift the ones after it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::optional<double> FiniteNumber(std::string_view field) {
    const std::optional<double> value = ParseInvariantDouble(field);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// The haversine formula, which stays accurate at small distances. Right ascensions need no
// wrapping first: 359.9 and 0.1 differ by 359.8 degrees, and the squared sine of half that equals
// the one for 0.2 degrees.
double SeparationDeg(double ra1Deg, double dec1Deg, double ra2Deg, double dec2Deg) {
    constexpr double radians = std::numbers::pi / 180.0;
    const double dRa = (ra2Deg - ra1Deg) * radians;
    const double dDec = (dec2Deg - dec1Deg) * radians;
    const double a = std::sin(dDec / 2) * std::sin(dDec / 2) +
                     std::cos(dec1Deg * radians) * std::cos(dec2Deg * radians) * std::sin(dRa / 2) * std::sin(dRa / 2);
    // Rounding can push the root just past 1 for opposite points, where asin would give NaN.
    return 2.0 * std::asin(std::min(1.0, std::sqrt(a))) / radians;
}

} // namespace

double ClampedRadius(double radiusDeg) {
    return std::clamp(radiusDeg, SmallestRadiusDeg, LargestRadiusDeg);
}

double FaintLimit(double radiusDeg) {
    if (radiusDeg < 0.45) {
        return 16.5;
    }
    return radiusDeg < 1.2 ? 15.5 : 14.5;
}

std::string QueryText(double raDeg, double decDeg, double radiusDeg) {
    return fmt::format("?-source=I/355/gaiadr3&-c={:.5f}+{:.5f}&-c.rd={:.4f}&-out.max=1800"
                       "&-out=RA_ICRS,DE_ICRS,Gmag,BP-RP,Teff,E(BP-RP)&Gmag=6.5..{:.1f}&-sort=Gmag",
                       raDeg, decDeg, radiusDeg, FaintLimit(radiusDeg));
}

std::optional<std::filesystem::path> CachePath(const std::optional<std::filesystem::path>& dataFolder,
                                               double raDeg, double decDeg, double radiusDeg) {
    if (!dataFolder || dataFolder->empty() || !std::isfinite(raDeg) || !std::isfinite(decDeg) ||
        !std::isfinite(radiusDeg)) {
        return std::nullopt;
    }
    // Centre 10.3, -5.1 with radius 0.6 gives 41.2, -20.4 and 2.4, hence gaia_dr3_41_-20_r3.tsv.
    const long long a = RoundHalfEven(QuartersPerDegree * NormalisedRa(raDeg));
    const long long d = RoundHalfEven(QuartersPerDegree * decDeg);
    const long long r = std::max(1LL, static_cast<long long>(std::ceil(QuartersPerDegree * radiusDeg)));
    return *dataFolder / "Halvorn" / "gaia-cache" / fmt::format("gaia_dr3_{}_{}_r{}.tsv", a, d, r);
}

std::string CacheHeader(double raDeg, double decDeg, double radiusDeg) {
    return fmt::format("{}{:.5f} {:.5f} {:.4f} {:.1f}", HeaderMark, raDeg, decDeg, radiusDeg, FaintLimit(radiusDeg));
}

bool CacheCovers(std::string_view text, double raDeg, double decDeg, double radiusDeg) {
    if (!text.starts_with(HeaderMark)) {
        return false;
    }
    const std::string_view line = text.substr(0, text.find('\n'));
    // Trimming drops a carriage return at the line's end. Two blanks in a row would make an extra
    // empty field, and the file would then cover nothing.
    const std::vector<std::string_view> fields = Split(Trimmed(line.substr(HeaderMark.size())), ' ');
    if (fields.size() != 4) {
        return false;
    }
    const std::optional<double> ra = FiniteNumber(fields[0]);
    const std::optional<double> dec = FiniteNumber(fields[1]);
    const std::optional<double> radius = FiniteNumber(fields[2]);
    const std::optional<double> faint = FiniteNumber(fields[3]);
    if (!ra || !dec || !radius || !faint) {
        return false;
    }
    // The header's numbers carry as many decimals as the query's, so the same cone asked again is covered.
    constexpr double slackDeg = 1e-4;
    // With a cached radius of 1.0, a cone of 0.8 whose centre lies 0.1 away is covered (0.9), one
    // 0.3 away is not (1.1). A cone of 0.4 at the same centre is refused too: it asks for stars to
    // 16.5, and the cached answer stops at 15.5.
    return std::abs(*faint - FaintLimit(radiusDeg)) < 0.05 &&
           SeparationDeg(*ra, *dec, raDeg, decDeg) + radiusDeg <= *radius + slackDeg;
}

std::vector<GaiaCatalogStar> ParseVizieRTsv(std::string_view text) {
    std::vector<GaiaCatalogStar> stars;
    stars.reserve(ExpectedStars);
    for (const std::string_view line : Split(text, '\n')) {
        if (Trimmed(line).empty() || line.starts_with("#") || line.starts_with("RA") || line.starts_with("deg") ||
            line.starts_with("---")) {
            continue;
        }
        const std::vector<std::string_view> fields = Split(line, '\t');
        if (fields.size() < 4) {
            continue;
        }
        // The indexes follow the order of the columns in QueryText's -out list; the two must
        // change together.
        const std::optional<double> ra = FiniteNumber(fields[0]);
        const std::optional<double> dec = FiniteNumber(fields[1]);
        const std::optional<double> g = FiniteNumber(fields[2]);
        const std::optional<double> bpRp = FiniteNumber(fields[3]);
        if (!ra || !dec || !g || !bpRp) {
            continue;
        }
        GaiaCatalogStar star{
            .RaDeg = *ra, .DecDeg = *dec, .GMag = *g, .BpRp = *bpRp, .TeffK = std::nullopt, .EbpRp = std::nullopt};
        // A row may end after the fourth column; the star is then kept without temperature and
        // reddening.
        if (fields.size() > 4) {
            star.TeffK = ParseInvariantDouble(fields[4]);
        }
        if (fields.size() > 5) {
            star.EbpRp = ParseInvariantDouble(fields[5]);
        }
        stars.push_back(star);
    }
    return stars;
}

std::optional<std::filesystem::path> LocalDataFolder() {
    // An empty or relative XDG_DATA_HOME counts as unset, and HOME is tried next.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return std::filesystem::path(data);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".local" / "share";
    }
    return std::nullopt;
}

} // namespace halvorn::GaiaCone
