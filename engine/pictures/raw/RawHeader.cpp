/*
 * Turns a RAW frame's metadata and path into the keyword and text entries of a FITS-style header.
 * Describe drives the rest: it writes size, pattern and camera outright, adds exposure, gain,
 * focal length, temperature and pixel size only when their values are usable, and takes frame kind
 * and target from the file name. Fractional values go through FormatNumber, so they share one
 * format. No state is kept between calls, and the file itself is consulted only when its
 * last-write time has to replace an unusable capture time.
 */
#include "pictures/raw/RawHeader.h"

#include "common/AsciiCase.h"

#include "pictures/SampleWhiteLevel.h"
#include "pictures/raw/RawFrameInfo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fmt/format.h>
#include <regex>

namespace halvorn {

namespace {

constexpr std::string_view Software = "Veldrin (RAW)";
// Temperatures outside this open range are a camera's "unknown" markers, not readings.
constexpr double LowestTemperatureC = -100;
constexpr double HighestTemperatureC = 100;
constexpr double LongestFocalLengthMm = 5000;
// 9999-12-31T23:59:59 UTC: the last second a four-digit year can write.
constexpr std::int64_t LastFourDigitYearSecond = 253402300799;

// Sensor widths in millimetres. SensorWidthMm picks one, and Describe divides it by the kept
// columns to get the pixel size.
constexpr double FullFrameCanonMm = 36.0;
constexpr double ApsCCanonMm = 22.3;
constexpr double ApsHCanonMm = 27.9;
constexpr double FullFrameMm = 35.9;
constexpr double ApsCMm = 23.5;

constexpr auto IgnoreCase = std::regex::ECMAScript | std::regex::icase;
// A frame kind written at the very start of the name ("Dark_001", "Flat-Dark_002"): the frame names no target.
// Without this, the lazy target below would take the word "Flat" of "Flat-Dark" and read the rest as a dark.
const std::regex LeadingKind("^(light|darkflat|flatdark|dark[_ -]flat|flat[_ -]dark|dark|flat|bias)(?:[_ -]|$)",
                             IgnoreCase);
// The target is matched lazily, so the first kind word set off by separators ends it:
// "M31_light_dark_1" is a light of M31. The two-word kinds must stand before "dark" and "flat",
// because the first alternative that fits wins; otherwise "NGC_flat-dark_1" would read as a plain
// flat.
const std::regex
    TargetAndKind("^(.+?)[_ -](light|darkflat|flatdark|dark[_ -]flat|flat[_ -]dark|dark|flat|bias)(?:[_ -]|$)",
                  IgnoreCase);

// Searched for inside the upper-cased model, so a suffix such as " MARK II" may follow. The word
// boundary keeps "EOS R5" from matching "EOS R50".
const std::regex CanonFullFrame("EOS (R|RP|R5|R6|R8|5D|6D|1D X|1DX)\\b");
// Has to match the whole model, so that "D5" does not also claim "D500".
const std::regex NikonFullFrame("^(D3|D3S|D3X|D4|D4S|D5|D6|D600|D610|D700|D750|D780|D800|D800E|D810|D810A|D850|DF|"
                                "Z ?5|Z ?6|Z ?6_?2|Z ?7|Z ?7_?2|Z ?8|Z ?9)$");

std::string Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-blank character exists at this point, so the search from the end cannot fail.
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::optional<std::string> LocalTimeText(std::int64_t secondsSince1970) {
    const auto seconds = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    // localtime_r fills the caller's own structure, whereas localtime shares one between threads.
    // It returns null when the time cannot be represented.
    if (localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    // tm_year counts from 1900 and tm_mon from 0.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

// The capture time as the camera's clock wrote it. Cameras keep local time without a zone, and the decoder turned
// it into seconds as local time, so converting back to local time gives the camera's own reading.
std::string CaptureTime(const RawFrameInfo& info, const std::filesystem::path& path) {
    if (info.Timestamp > 0 && info.Timestamp <= LastFourDigitYearSecond) {
        if (auto text = LocalTimeText(info.Timestamp)) {
            return *text;
        }
    }
    // Reached when the camera's time is unknown, out of range or not convertible. last_write_time
    // throws when the file's time cannot be read, and that error leaves Describe too.
    const auto written = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path));
    const auto seconds = std::chrono::floor<std::chrono::seconds>(written).time_since_epoch().count();
    return LocalTimeText(seconds).value_or("");
}

// Both ends are excluded. NaN fails both comparisons, so it counts as out of range without a
// separate check.
bool InRange(double value, double low, double high) {
    return value > low && value < high;
}

} // namespace

std::string RawHeader::FrameKind::ToString() const {
    return fmt::format("FrameKind {{ ImageType = {}, Target = {} }}", ImageType, Target.value_or("none"));
}

FitsHeader RawHeader::Describe(const RawFrameInfo& info, const std::filesystem::path& path) {
    FitsHeader header = MakeExactHeader();
    header["SIMPLE"] = "T";
    header["BITPIX"] = "16";
    header["NAXIS"] = "2";
    header["NAXIS1"] = std::to_string(info.Width);
    header["NAXIS2"] = std::to_string(info.Height);
    header["BAYERPAT"] = info.Pattern;
    // Trimming also removes the joining space when make or model is empty.
    header["INSTRUME"] = Trim(info.Make + " " + info.Model);
    header["SOFTWARE"] = Software;
    auto extension = path.extension().string();
    // Drops the leading dot, so ".cr2" becomes "CR2" below; an empty extension stays empty.
    extension.erase(0, extension.find_first_not_of('.'));
    header["RAWFORMAT"] = ToAsciiUpper(extension);
    if (std::isfinite(info.ShutterSec) && info.ShutterSec > 0) {
        header["EXPTIME"] = FormatNumber(info.ShutterSec);
    }
    if (std::isfinite(info.IsoSpeed) && info.IsoSpeed > 0) {
        header["GAIN"] = FormatNumber(info.IsoSpeed);
        header["ISOSPEED"] = FormatNumber(info.IsoSpeed);
    }
    if (InRange(info.FocalLengthMm, 0, LongestFocalLengthMm)) {
        header["FOCALLEN"] = FormatNumber(info.FocalLengthMm);
    }
    const auto captured = CaptureTime(info, path);
    header["DATE-OBS"] = captured;
    header["DATE-LOC"] = captured;
    // The sensor's own reading is preferred and the camera's is the fallback. The default of -1000
    // fails both tests, which leaves CCD-TEMP out.
    if (InRange(info.SensorTemperatureC, LowestTemperatureC, HighestTemperatureC)) {
        header["CCD-TEMP"] = FormatNumber(info.SensorTemperatureC);
    } else if (InRange(info.CameraTemperatureC, LowestTemperatureC, HighestTemperatureC)) {
        header["CCD-TEMP"] = FormatNumber(info.CameraTemperatureC);
    }
    if (info.BlackLevel) {
        header["BLKLEVEL"] = FormatNumber(*info.BlackLevel);
    }
    if (info.WhiteLevel) {
        header[SampleWhiteLevel::Keyword] = std::to_string(*info.WhiteLevel);
    }
    // Pixel size in micrometres: 36 mm over 6000 columns is 36000 / 6000, written "6". Pixels are
    // taken as square, so one value serves both axes. The width test prevents a division by zero.
    if (const auto widthMm = SensorWidthMm(info.Make, info.Model); widthMm && info.Width > 0) {
        const auto pixelUm = FormatNumber(*widthMm * 1000.0 / info.Width);
        header["XPIXSZ"] = pixelUm;
        header["YPIXSZ"] = pixelUm;
    }
    header["XBINNING"] = "1";
    header["YBINNING"] = "1";
    const auto kind = KindFromName(path.stem().string());
    header["IMAGETYP"] = kind.ImageType;
    if (kind.Target) {
        header["OBJECT"] = *kind.Target;
    }
    return header;
}

RawHeader::FrameKind RawHeader::KindFromName(std::string_view name) {
    // The match results point into this string, so it must outlive every use of them.
    const std::string text(name);
    std::smatch match;
    std::string type = "light";
    std::optional<std::string> target;
    // The leading kind is tried first and leaves the target unset, even if another kind word
    // follows later in the name.
    if (std::regex_search(text, match, LeadingKind)) {
        type = ToAsciiLower(match.str(1));
    } else if (std::regex_search(text, match, TargetAndKind)) {
        type = ToAsciiLower(match.str(2));
        if (type == "light") {
            auto named = match.str(1);
            std::replace(named.begin(), named.end(), '_', ' ');
            // A prefix made only of separators, as in "__light", trims to nothing and gives no
            // target.
            if (named = Trim(named); !named.empty()) {
                target = named;
            }
        }
    }
    // Every spelling of a dark flat names both words: "darkflat", "flat-dark", "dark_flat", ...
    const bool darkFlat = type.find("dark") != std::string::npos && type.find("flat") != std::string::npos;
    return {darkFlat ? "DARKFLAT" : ToAsciiUpper(type), target};
}

std::optional<double> RawHeader::SensorWidthMm(std::string_view make, std::string_view model) {
    const auto upperMake = ToAsciiUpper(make);
    const auto upperModel = ToAsciiUpper(model);
    const auto contains = [&](std::string_view part) { return upperModel.find(part) != std::string::npos; };
    if (upperMake == "CANON") {
        if (std::regex_search(upperModel, CanonFullFrame)) {
            return FullFrameCanonMm;
        }
        // These are substring tests, so "EOS R10" also covers "EOS R100". They must come before
        // the general "EOS R" test below, which would call all of them full frame.
        if (contains("EOS R7") || contains("EOS R10") || contains("EOS R50") || contains("EOS M")) {
            return ApsCCanonMm;
        }
        // Remaining R models, such as "EOS R3", count as full frame.
        if (upperModel.starts_with("EOS R")) {
            return FullFrameCanonMm;
        }
        return contains("1D") ? ApsHCanonMm : ApsCCanonMm;
    }
    if (upperMake == "NIKON") {
        return std::regex_match(upperModel, NikonFullFrame) ? FullFrameMm : ApsCMm;
    }
    if (upperMake == "PENTAX" || upperMake == "RICOH") {
        return upperModel.starts_with("K-1") ? FullFrameMm : ApsCMm;
    }
    return std::nullopt;
}

std::string RawHeader::FormatNumber(double value) {
    auto text = fmt::format("{:.3f}", std::round(value * 1000.0) / 1000.0);
    // The decimal point stops the erasing, so "100.000" becomes "100." and not "1"; the bare point
    // is removed next.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    // Small negatives round to negative zero: -0.0004 gives "-0.000", then "-0", and is returned
    // as "0".
    return text == "-0" ? "0" : text;
}

} // namespace halvorn
