// The header facts of a frame: the type guessed from its names, the pixel scale and the target's altitude.
#include "measure/FrameAnalyzer.h"

#include "measure/ObservationTime.h"
#include "measure/Rounding.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace halvorn {

namespace {

constexpr double MinWcsScale = 0.05; // arcseconds per pixel, exclusive
constexpr double MaxWcsScale = 600;
constexpr double ArcsecPerDegree = 3600;
constexpr double ArcsecPerRadianOverMicronsPerMm = 206.265;
constexpr double MetreFocalBelow = 10;   // a focal length this short is in metres when the aperture is too
constexpr double MetreApertureBelow = 5; // an aperture below this many units is in metres
constexpr double MillimetresPerMetre = 1000;
// Noon of 1 January 2000, the moment from which the sidereal angle is counted.
constexpr double J2000JulianDate = 2451545;
constexpr double OleEpochJulianDate = 2415018.5; // 1899-12-30 00:00 UT
constexpr double SecondsPerMinute = 60;
constexpr double SecondsPerDay = 86400;
constexpr double SiderealDegreesPerDay = 360.98564736629;
constexpr double SiderealDegreesAtJ2000 = 280.46061837;
constexpr double MinAirmassAltitude = 3; // degrees: below it 1 / sin(alt) is no airmass
constexpr int FoldersLooked = 3;

// Splits a name at underscores, hyphens, spaces and dots and lowers ASCII letters, so the tables
// need lower-case words only. Repeated separators give no empty words: "Dark_Flat--120s" becomes
// dark, flat, 120s.
std::vector<std::string> WordsOf(const std::string& name) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : name) {
        if (c == '_' || c == '-' || c == ' ' || c == '.') {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has no specified content, so it is emptied before the next
                // word starts.
                word.clear();
            }
        } else {
            word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

// Accepts either order but needs one of each, so "dark darks" is no pair.
bool IsDarkFlatPair(const std::string& first, const std::string& second) {
    const bool firstDark = first == "dark" || first == "darks";
    const bool firstFlat = first == "flat" || first == "flats";
    const bool secondDark = second == "dark" || second == "darks";
    const bool secondFlat = second == "flat" || second == "flats";
    return (firstDark && secondFlat) || (firstFlat && secondDark);
}

// Matches whole lower-case words only; a word that merely contains "dark" has no type.
std::optional<std::string> TypeOfWord(const std::string& word) {
    struct Entry {
        std::string_view Word;
        std::string_view Type;
    };
    static constexpr std::array<Entry, 12> Table{{{"bias", "BIAS"},
                                                  {"biases", "BIAS"},
                                                  {"offset", "BIAS"},
                                                  {"offsets", "BIAS"},
                                                  {"dark", "DARK"},
                                                  {"darks", "DARK"},
                                                  {"flat", "FLAT"},
                                                  {"flats", "FLAT"},
                                                  {"darkflat", "DARKFLAT"},
                                                  {"flatdark", "DARKFLAT"},
                                                  {"darkflats", "DARKFLAT"},
                                                  {"flatdarks", "DARKFLAT"}}};
    for (const Entry& entry : Table) {
        if (entry.Word == word) {
            return std::string(entry.Type);
        }
    }
    return std::nullopt;
}

// A type word counts only when a capture parameter follows it, which keeps object names out:
// "dark_120s_001" is DARK, while "dark_nebula_001" is nothing. A file called just "dark" is left
// to its folders.
std::optional<std::string> TypeOfFileName(const std::vector<std::string>& words) {
    if (words.size() >= 3 && IsDarkFlatPair(words[0], words[1]) && FrameAnalyzer::IsCaptureParameter(words[2])) {
        return "DARKFLAT";
    }
    if (words.size() >= 2 && FrameAnalyzer::IsCaptureParameter(words[1])) {
        return TypeOfWord(words[0]);
    }
    return std::nullopt;
}

// Stricter than for files: the type must be the folder's whole name. "Flats" and "dark flat"
// match, "Dark Nebula" does not.
std::optional<std::string> TypeOfFolderName(const std::vector<std::string>& words) {
    if (words.size() == 2 && IsDarkFlatPair(words[0], words[1])) {
        return "DARKFLAT";
    }
    if (words.size() == 1) {
        return TypeOfWord(words[0]);
    }
    return std::nullopt;
}

// The Julian date of a header date and time (ObservationTime), a time without a zone taken as universal time.
// None for any other text.
std::optional<double> JulianDateOf(std::string_view text) {
    const auto time = ObservationTime::Parse(text);
    if (!time) {
        return std::nullopt;
    }
    // Subtracting the zone offset gives universal time, and the result may be negative. 00:30 at
    // +60 minutes becomes -1800 seconds, which the day fraction below carries into the previous
    // day.
    const double seconds = time->Seconds - time->OffsetMinutes.value_or(0) * SecondsPerMinute;
    const double oleDate =
        static_cast<double>(time->Days - ObservationTime::DaysFromCivil(1899, 12, 30)) + seconds / SecondsPerDay;
    return oleDate + OleEpochJulianDate;
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

} // namespace

// Expects a word already in lower case, as WordsOf makes them. Any leading digit is enough, so
// "120s", "2x2" and a running number all pass.
bool FrameAnalyzer::IsCaptureParameter(std::string_view word) {
    if (!word.empty() && word.front() >= '0' && word.front() <= '9') {
        return true;
    }
    return word == "exp" || word == "exposure" || word == "gain" || word == "bin" || word == "stack" ||
           word == "master";
}

std::optional<std::string> FrameAnalyzer::ImageTypeFromPath(const std::filesystem::path& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    if (auto type = TypeOfFileName(WordsOf(path.stem().string()))) {
        return type;
    }
    std::filesystem::path folder = path.parent_path();
    // The file name has had its say, so the folders are tried from the nearest outwards. For
    // "Flats/M31/frame.fits" the folder M31 says nothing and Flats then gives FLAT. A root folder
    // has no name and ends the walk.
    for (int level = 0; level < FoldersLooked && folder.has_filename(); ++level) {
        if (auto type = TypeOfFolderName(WordsOf(folder.filename().string()))) {
            return type;
        }
        folder = folder.parent_path();
    }
    return std::nullopt;
}

std::optional<double> FrameAnalyzer::WcsScale(const FitsImage& image) {
    std::optional<double> scale;
    const auto cd11 = image.GetDouble({"CD1_1"});
    const auto cd21 = image.GetDouble({"CD2_1"});
    const auto cdelt1 = image.GetDouble({"CDELT1"});
    if (cd11 && cd21) {
        // The length of the column stays the same however the camera is turned: 0.0003 and 0.0004
        // degrees give 0.0005, or 1.8 arcseconds.
        scale = std::sqrt(*cd11 * *cd11 + *cd21 * *cd21) * ArcsecPerDegree;
    } else if (cdelt1 && *cdelt1 != 0) {
        scale = std::abs(*cdelt1) * ArcsecPerDegree;
    }
    // Written as a negated range so that NaN is refused too. A CD scale refused here does not fall
    // back to CDELT1.
    if (scale && !(*scale > MinWcsScale && *scale < MaxWcsScale)) {
        return std::nullopt;
    }
    return scale;
}

std::optional<double> FrameAnalyzer::PixelScale(const FitsImage& image) {
    const int bin = FitsReader::AnalysisBin(image);
    // WCS cards win over the optics, and the analysis bin turns stored pixels into measured ones.
    if (const auto wcs = WcsScale(image)) {
        return RoundDecimals(bin * *wcs, 4);
    }
    auto focal = image.GetDouble({"FOCALLEN"});
    auto pixel = image.GetDouble({"XPIXSZ"});
    // The second keyword is asked only when the first card is absent; a first card without a
    // usable number ends in no scale.
    if (!image.Get({"XPIXSZ"})) {
        pixel = image.GetDouble({"PIXSIZE1"});
    }
    if (!focal || !pixel || !(*focal > 0) || !(*pixel > 0)) {
        return std::nullopt;
    }
    const auto aperture = image.GetDouble({"APTDIA"});
    double focalMm = *focal;
    // Both values must look like metres: a focal length of 0.53 with an aperture of 0.1 becomes
    // 530 mm. Without an aperture card a short focal length is taken as millimetres.
    if (focalMm < MetreFocalBelow && aperture && *aperture > 0 && *aperture < MetreApertureBelow) {
        focalMm *= MillimetresPerMetre;
    }
    double binning = 1;
    if (const auto xbinning = image.GetDouble({"XBINNING"}); xbinning && *xbinning > 0) {
        binning = *xbinning;
    }
    // With this card present the pixel size is used as it stands and XBINNING is ignored.
    if (image.Header.find("SBSTDVER") != image.Header.end()) {
        binning = 1;
    }
    // A 3.76 micron pixel at 530 mm gives 1.4633 arcseconds; with binning 1 and an analysis bin of
    // 2 the result is 2.9266.
    return RoundDecimals(*pixel * ArcsecPerRadianOverMicronsPerMm * binning / focalMm * bin, 4);
}

std::pair<std::optional<double>, std::optional<double>> FrameAnalyzer::Altitude(const FitsImage& image) {
    std::optional<double> altitude = image.GetDouble({"CENTALT", "OBJCTALT", "ALTITUDE", "ALT-OBJ"});
    std::optional<double> airmass = image.GetDouble({"AIRMASS"});
    // Computed only when the header gives no altitude, and only if position, site and time are all
    // there; otherwise it stays none.
    if (!altitude) {
        const auto ra = image.GetDouble({"RA"});
        const auto dec = image.GetDouble({"DEC"});
        const auto latitude = image.GetDouble({"SITELAT"});
        const auto longitude = image.GetDouble({"SITELONG"});
        // DATE-LOC is not accepted here, although the record's date text may come from it: a time
        // without a zone is read as universal time.
        const auto date = image.Get({"DATE-OBS"});
        const auto julianDate = date ? JulianDateOf(*date) : std::nullopt;
        if (ra && dec && latitude && longitude && julianDate) {
            const double days = *julianDate - J2000JulianDate;
            const double sidereal = std::fmod(days * SiderealDegreesPerDay + SiderealDegreesAtJ2000, 360.0);
            // Local sidereal angle less right ascension, all in degrees with longitude counted
            // positive to the east. Sidereal 100, longitude 20 and right ascension 90 give 30. A
            // negative result needs no wrapping, since only its cosine is used.
            const double hourAngle = Radians(std::fmod(sidereal + *longitude, 360.0) - *ra);
            const double sinAltitude =
                std::clamp(std::sin(Radians(*dec)) * std::sin(Radians(*latitude)) +
                               std::cos(Radians(*dec)) * std::cos(Radians(*latitude)) * std::cos(hourAngle),
                           -1.0, 1.0);
            altitude = RoundDecimals(std::asin(sinAltitude) * 180 / std::numbers::pi, 1);
        }
    }
    // An airmass from the header is kept. Otherwise a plain 1 / sin is used, so 30 degrees gives
    // 2.
    if (!airmass && altitude && *altitude > MinAirmassAltitude) {
        airmass = RoundDecimals(1 / std::sin(Radians(*altitude)), 3);
    }
    // Comes after the airmass, which thus uses a header altitude at its full precision.
    if (altitude) {
        altitude = RoundDecimals(*altitude, 1);
    }
    return {altitude, airmass};
}

} // namespace halvorn
