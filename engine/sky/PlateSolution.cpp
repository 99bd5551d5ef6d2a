#include "sky/PlateSolution.h"

#include "common/AsciiCase.h"

#include "common/InvariantNumber.h"
#include "common/JsonNumbers.h"
#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>

namespace halvorn {

namespace {

constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double RadiansPerDegree = 0.017453292519943295;
constexpr double ArcsecPerDegree = 3600;
// A header's reference pixel may sit this far (pixels, per axis) from the picture centre and still be read.
constexpr double CentreTolerance = 1;
constexpr std::string_view Blanks = " \t\r\n\v\f";

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// A card's value as a finite number; none when it is absent, empty or not an invariant number. A non-finite
// value could not describe a picture and would slip through the centre check (NaN compares false).
std::optional<double> ReadNumber(const FitsHeader& header, std::string_view keyword) {
    const auto card = header.find(keyword);
    if (card == header.end()) {
        return std::nullopt;
    }
    const auto value = ParseInvariantDouble(card->second);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// Only the gnomonic projection is read: a header naming any other projection is no solution, while a header
// without CTYPE cards is taken as TAN. A SIP distortion suffix is accepted and its terms ignored.
bool NamesTanOrNothing(const FitsHeader& header, std::string_view keyword) {
    const auto card = header.find(keyword);
    if (card == header.end()) {
        return true;
    }
    const std::string type = ToAsciiUpper(Trimmed(card->second));
    if (type.empty()) {
        return true;
    }
    return type.ends_with("-TAN") || type.ends_with("-TAN-SIP");
}

// The 1-based FITS centre of a picture `size` pixels wide after binning by `binning`; an odd last pixel is
// dropped by the binning.
double FitsCentre(int size, int binning) {
    return (static_cast<double>(size / binning) - 1) * 0.5 + 1;
}

bool SameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

bool PlateSolution::HasWcs() const {
    return SensorWidth > 0 && (CdXX != 0 || CdXY != 0 || CdYX != 0 || CdYY != 0);
}

std::vector<std::pair<std::string, std::string>> PlateSolution::ToFitsWcsCards(int binning) const {
    if (binning < 1) {
        throw std::invalid_argument(fmt::format("The binning must be at least 1, not {}", binning));
    }
    // One binned pixel spans `binning` pixels of the solution's own size.
    const auto cd = [binning](double radiansPerPixel) {
        return FormatRoundTrip(DegreesPerRadian * radiansPerPixel * binning);
    };
    return {
        {"CTYPE1", "RA---TAN"},
        {"CTYPE2", "DEC--TAN"},
        {"CRPIX1", FormatRoundTrip(FitsCentre(SensorWidth, binning))},
        {"CRPIX2", FormatRoundTrip(FitsCentre(SensorHeight, binning))},
        {"CRVAL1", FormatRoundTrip(RaDeg)},
        {"CRVAL2", FormatRoundTrip(DecDeg)},
        {"CD1_1", cd(CdXX)},
        {"CD1_2", cd(CdXY)},
        {"CD2_1", cd(CdYX)},
        {"CD2_2", cd(CdYY)},
        {"RADESYS", "ICRS"},
    };
}

std::optional<PlateSolution> PlateSolution::FromFitsHeader(const FitsHeader& header, int width, int height) {
    const auto crval1 = ReadNumber(header, "CRVAL1");
    const auto crval2 = ReadNumber(header, "CRVAL2");
    const auto cd11 = ReadNumber(header, "CD1_1");
    const auto cd12 = ReadNumber(header, "CD1_2");
    const auto cd21 = ReadNumber(header, "CD2_1");
    const auto cd22 = ReadNumber(header, "CD2_2");
    const auto crpix1 = ReadNumber(header, "CRPIX1");
    const auto crpix2 = ReadNumber(header, "CRPIX2");
    if (!crval1 || !crval2 || !cd11 || !cd12 || !cd21 || !cd22 || !crpix1 || !crpix2) {
        return std::nullopt;
    }
    if (!NamesTanOrNothing(header, "CTYPE1") || !NamesTanOrNothing(header, "CTYPE2")) {
        return std::nullopt;
    }
    // The solution is kept about the picture centre; a reference pixel elsewhere would need a re-projection.
    if (std::abs(*crpix1 - (static_cast<double>(width) + 1) * 0.5) > CentreTolerance ||
        std::abs(*crpix2 - (static_cast<double>(height) + 1) * 0.5) > CentreTolerance) {
        return std::nullopt;
    }
    PlateSolution solution{.RaDeg = *crval1,
                           .DecDeg = *crval2,
                           .SensorWidth = width,
                           .SensorHeight = height,
                           .CdXX = *cd11 * RadiansPerDegree,
                           .CdXY = *cd12 * RadiansPerDegree,
                           .CdYX = *cd21 * RadiansPerDegree,
                           .CdYY = *cd22 * RadiansPerDegree};
    const Wcs wcs = solution.ToWcs();
    solution.PixelScaleArcsec = std::sqrt(std::abs(wcs.Det())) * 180.0 / std::numbers::pi * ArcsecPerDegree;
    solution.RotationDeg = wcs.RotationDegrees();
    solution.FovWidthDeg = width * solution.PixelScaleArcsec / ArcsecPerDegree;
    solution.FovHeightDeg = height * solution.PixelScaleArcsec / ArcsecPerDegree;
    if (!solution.HasWcs()) {
        return std::nullopt;
    }
    return solution;
}

Wcs PlateSolution::ToWcs() const {
    return Wcs({{{CdXX, CdXY}, {CdYX, CdYY}}}, RaDeg * std::numbers::pi / 180.0, DecDeg * std::numbers::pi / 180.0,
               (static_cast<double>(SensorWidth) - 1) * 0.5, 0.5 * (static_cast<double>(SensorHeight) - 1));
}

bool PlateSolution::operator==(const PlateSolution& other) const {
    return SameValue(RaDeg, other.RaDeg) && SameValue(DecDeg, other.DecDeg) &&
           SameValue(PixelScaleArcsec, other.PixelScaleArcsec) && SameValue(RotationDeg, other.RotationDeg) &&
           SameValue(FovWidthDeg, other.FovWidthDeg) && SameValue(FovHeightDeg, other.FovHeightDeg) &&
           Matched == other.Matched && SensorWidth == other.SensorWidth && SensorHeight == other.SensorHeight &&
           SameValue(CdXX, other.CdXX) && SameValue(CdXY, other.CdXY) && SameValue(CdYX, other.CdYX) &&
           SameValue(CdYY, other.CdYY);
}

std::string PlateSolution::ToString() const {
    return fmt::format("PlateSolution(RaDeg={} DecDeg={} PixelScaleArcsec={} RotationDeg={} FovWidthDeg={} "
                       "FovHeightDeg={} Matched={} SensorWidth={} SensorHeight={} CdXX={} CdXY={} CdYX={} CdYY={})",
                       RaDeg, DecDeg, PixelScaleArcsec, RotationDeg, FovWidthDeg, FovHeightDeg, Matched, SensorWidth,
                       SensorHeight, CdXX, CdXY, CdYX, CdYY);
}

void to_json(nlohmann::ordered_json& json, const PlateSolution& solution) {
    json = nlohmann::ordered_json{
        {"RaDeg", JsonDouble(solution.RaDeg)},
        {"DecDeg", JsonDouble(solution.DecDeg)},
        {"PixelScaleArcsec", JsonDouble(solution.PixelScaleArcsec)},
        {"RotationDeg", JsonDouble(solution.RotationDeg)},
        {"FovWidthDeg", JsonDouble(solution.FovWidthDeg)},
        {"FovHeightDeg", JsonDouble(solution.FovHeightDeg)},
        {"Matched", solution.Matched},
        {"SensorWidth", solution.SensorWidth},
        {"SensorHeight", solution.SensorHeight},
        {"CdXX", JsonDouble(solution.CdXX)},
        {"CdXY", JsonDouble(solution.CdXY)},
        {"CdYX", JsonDouble(solution.CdYX)},
        {"CdYY", JsonDouble(solution.CdYY)},
        {"HasWcs", solution.HasWcs()},
    };
}

void from_json(const nlohmann::ordered_json& json, PlateSolution& solution) {
    if (!json.is_object()) {
        throw InvalidDataException("The stored plate solution is not a JSON object");
    }
    PlateSolution read;
    const std::pair<std::string_view, double PlateSolution::*> numbers[] = {
        {"RaDeg", &PlateSolution::RaDeg},
        {"DecDeg", &PlateSolution::DecDeg},
        {"PixelScaleArcsec", &PlateSolution::PixelScaleArcsec},
        {"RotationDeg", &PlateSolution::RotationDeg},
        {"FovWidthDeg", &PlateSolution::FovWidthDeg},
        {"FovHeightDeg", &PlateSolution::FovHeightDeg},
        {"CdXX", &PlateSolution::CdXX},
        {"CdXY", &PlateSolution::CdXY},
        {"CdYX", &PlateSolution::CdYX},
        {"CdYY", &PlateSolution::CdYY},
    };
    const std::pair<std::string_view, int PlateSolution::*> integers[] = {
        {"Matched", &PlateSolution::Matched},
        {"SensorWidth", &PlateSolution::SensorWidth},
        {"SensorHeight", &PlateSolution::SensorHeight},
    };
    for (const auto& [name, member] : numbers) {
        if (const auto found = json.find(name); found != json.end()) {
            read.*member = ReadJsonDouble(*found);
        }
    }
    for (const auto& [name, member] : integers) {
        if (const auto found = json.find(name); found != json.end()) {
            read.*member = ReadJsonInt(*found);
        }
    }
    solution = read;
}

} // namespace halvorn
