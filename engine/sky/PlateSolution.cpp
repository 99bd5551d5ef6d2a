/*
 * Converts a plate solution between its in-memory form, FITS header cards and stored JSON, and
 * compares and prints it. FromFitsHeader parses the cards, fills the CD matrix in radians and the
 * picture size, and only then asks ToWcs for the projection from which the centre, scale, rotation
 * and field are worked out. ToFitsWcsCards goes the other way and scales everything to the binned
 * picture. Whether Tangent is set decides in both directions which reference pixel and sky
 * position belong together. The JSON pair stores the derived values next to the matrix and reads
 * them back as stored, without working them out again.
 */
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

// The cards carry CD terms in degrees per pixel and the solution holds them in radians per pixel,
// so each term passes through one of these factors on its way in or out.
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double RadiansPerDegree = 0.017453292519943295;
constexpr double ArcsecPerDegree = 3600;
constexpr std::string_view Blanks = " \t\r\n\v\f";

// The result is a view into the argument, so the caller's text must outlive it.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        // A text of blanks only must leave here: substr would throw for a start of npos.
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
    // A parse failure and a non-finite value both end as none, so FromFitsHeader needs a single
    // test per card.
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
    // Upper-casing first lets "ra---tan" pass like "RA---TAN"; "RA---SIN" fails both endings
    // below.
    const std::string type = ToAsciiUpper(Trimmed(card->second));
    // A blank card counts as an absent one.
    if (type.empty()) {
        return true;
    }
    return type.ends_with("-TAN") || type.ends_with("-TAN-SIP");
}

// The 1-based FITS centre of a picture `size` pixels wide after binning by `binning`; an odd last pixel is
// dropped by the binning.
double FitsCentre(int size, int binning) {
    // The integer division has to come before the cast, as it is what drops the odd pixel: 101
    // pixels binned by 2 give 50, whose centre is (50 - 1) * 0.5 + 1 = 25.5.
    return (static_cast<double>(size / binning) - 1) * 0.5 + 1;
}

// A 1-based FITS reference pixel of the full picture on the picture binned by `binning`: binned pixel j spans the
// unbinned pixels (j - 1) b + 1 to j b, so the left edge 0.5 stays at 0.5.
double BinnedReference(double crpix, int binning) {
    // With binning 2, 10.5 becomes (10.5 - 0.5) / 2 + 0.5 = 5.5. Binning 1 returns the value
    // untouched, because subtracting and adding 0.5 could round it and the card would no longer
    // match the one read.
    return binning == 1 ? crpix : (crpix - 0.5) / binning + 0.5;
}

// Compares exactly, without a tolerance. The NaN clause is needed because NaN == NaN is false.
bool SameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

double Degrees(double radians) {
    return radians * DegreesPerRadian;
}

} // namespace

// The comparison of two optional tangent points in PlateSolution::operator== ends up here when
// both are set.
bool PlateSolution::TangentPoint::operator==(const TangentPoint& other) const {
    return SameValue(CrPix1, other.CrPix1) && SameValue(CrPix2, other.CrPix2) && SameValue(RaDeg, other.RaDeg) &&
           SameValue(DecDeg, other.DecDeg);
}

std::string PlateSolution::TangentPoint::ToString() const {
    return fmt::format("TangentPoint(CrPix1={} CrPix2={} RaDeg={} DecDeg={})", CrPix1, CrPix2, RaDeg, DecDeg);
}

bool PlateSolution::HasWcs() const {
    // A default-made solution fails on both counts. FromFitsHeader uses this as its last test, and
    // to_json stores the answer.
    return SensorWidth > 0 && (CdXX != 0 || CdXY != 0 || CdYX != 0 || CdYY != 0);
}

std::vector<std::pair<std::string, std::string>> PlateSolution::ToFitsWcsCards(int binning) const {
    // This has to precede FitsCentre, whose integer division by a binning of 0 would be undefined.
    if (binning < 1) {
        throw std::invalid_argument(fmt::format("The binning must be at least 1, not {}", binning));
    }
    // One binned pixel spans `binning` pixels of the solution's own size.
    const auto cd = [binning](double radiansPerPixel) {
        // For example, 0.00001 radians per pixel at binning 2 is written as about 0.00114592
        // degrees per binned pixel.
        return FormatRoundTrip(DegreesPerRadian * radiansPerPixel * binning);
    };
    // CRPIX and CRVAL describe one point and must come from the same source. With a tangent point,
    // RaDeg and DecDeg belong to the picture centre, so writing them beside Tangent's pixel would
    // shift the whole picture on the sky.
    const double crpix1 = Tangent ? BinnedReference(Tangent->CrPix1, binning) : FitsCentre(SensorWidth, binning);
    const double crpix2 = Tangent ? BinnedReference(Tangent->CrPix2, binning) : FitsCentre(SensorHeight, binning);
    return {
        {"CTYPE1", "RA---TAN"},
        {"CTYPE2", "DEC--TAN"},
        {"CRPIX1", FormatRoundTrip(crpix1)},
        {"CRPIX2", FormatRoundTrip(crpix2)},
        {"CRVAL1", FormatRoundTrip(Tangent ? Tangent->RaDeg : RaDeg)},
        {"CRVAL2", FormatRoundTrip(Tangent ? Tangent->DecDeg : DecDeg)},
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
    // All eight numbers are needed, and this test makes the dereferences below valid. The CTYPE
    // cards are judged separately because their absence is acceptable.
    if (!crval1 || !crval2 || !cd11 || !cd12 || !cd21 || !cd22 || !crpix1 || !crpix2) {
        return std::nullopt;
    }
    if (!NamesTanOrNothing(header, "CTYPE1") || !NamesTanOrNothing(header, "CTYPE2")) {
        return std::nullopt;
    }
    // RaDeg and DecDeg start as the header's reference position, which is also the picture centre
    // only if the reference pixel lies there; the branch below replaces them otherwise. Matched
    // keeps its 0.
    PlateSolution solution{.RaDeg = *crval1,
                           .DecDeg = *crval2,
                           .SensorWidth = width,
                           .SensorHeight = height,
                           .CdXX = *cd11 * RadiansPerDegree,
                           .CdXY = *cd12 * RadiansPerDegree,
                           .CdYX = *cd21 * RadiansPerDegree,
                           .CdYY = *cd22 * RadiansPerDegree};
    // A TAN solution is valid wherever its reference pixel lies: one off the centre (a cropped stack, a cutout) is
    // kept as it is rather than projected again about the centre, which would move pixels far from both.
    if (*crpix1 != (static_cast<double>(width) + 1) * 0.5 || *crpix2 != (static_cast<double>(height) + 1) * 0.5) {
        // A picture 100 pixels wide has its 1-based centre at 50.5, so CRPIX1 = 51 leads here.
        // Tangent must be set before ToWcs is called, or the projection would be taken about the
        // picture centre with the wrong sky position.
        solution.Tangent = TangentPoint{.CrPix1 = *crpix1, .CrPix2 = *crpix2, .RaDeg = *crval1, .DecDeg = *crval2};
        // PixelToSky gets 0-based pixels, hence width - 1 here against width + 1 in the test
        // above: 49.5 and 50.5 name the same column of a picture 100 pixels wide.
        const SkyPoint centre =
            solution.ToWcs().PixelToSky((static_cast<double>(width) - 1) * 0.5, (static_cast<double>(height) - 1) * 0.5);
        // Overwriting these does not disturb the projection, as ToWcs reads the reference position
        // from Tangent once that is set.
        solution.RaDeg = Degrees(centre.Ra);
        solution.DecDeg = Degrees(centre.Dec);
    }
    const Wcs wcs = solution.ToWcs();
    // The determinant is the area of one pixel in square radians, so its root is the side of a
    // square pixel of equal area. The absolute value is needed because a mirrored picture has a
    // negative determinant.
    solution.PixelScaleArcsec = std::sqrt(std::abs(wcs.Det())) * 180.0 / std::numbers::pi * ArcsecPerDegree;
    solution.RotationDeg = wcs.RotationDegrees();
    // The field is pixels times scale, with no allowance for the curvature of the projection: 3600
    // pixels at 2 arcseconds give 2 degrees.
    solution.FovWidthDeg = width * solution.PixelScaleArcsec / ArcsecPerDegree;
    solution.FovHeightDeg = height * solution.PixelScaleArcsec / ArcsecPerDegree;
    // Cards that are all present can still hold a zero CD matrix, and the caller can pass a width
    // of 0; both end as no solution.
    if (!solution.HasWcs()) {
        return std::nullopt;
    }
    return solution;
}

// FromFitsHeader calls this on a half-filled solution, so it may depend only on the CD matrix, the
// picture size, the centre position and Tangent, not on the scale, rotation or field.
Wcs PlateSolution::ToWcs() const {
    if (Tangent) {
        // The model counts pixels from 0 and FITS from 1, hence the subtraction: CRPIX1 = 50.5
        // becomes 49.5.
        return Wcs({{{CdXX, CdXY}, {CdYX, CdYY}}}, Tangent->RaDeg * std::numbers::pi / 180.0,
                   Tangent->DecDeg * std::numbers::pi / 180.0, Tangent->CrPix1 - 1, Tangent->CrPix2 - 1);
    }
    return Wcs({{{CdXX, CdXY}, {CdYX, CdYY}}}, RaDeg * std::numbers::pi / 180.0, DecDeg * std::numbers::pi / 180.0,
               (static_cast<double>(SensorWidth) - 1) * 0.5, 0.5 * (static_cast<double>(SensorHeight) - 1));
}

// Derived values and Matched count too, so two solutions with the same projection can still
// differ. Two absent tangent points are equal; an absent and a present one are not. A new member
// has to be added here, in ToString and in both JSON functions.
bool PlateSolution::operator==(const PlateSolution& other) const {
    return SameValue(RaDeg, other.RaDeg) && SameValue(DecDeg, other.DecDeg) &&
           SameValue(PixelScaleArcsec, other.PixelScaleArcsec) && SameValue(RotationDeg, other.RotationDeg) &&
           SameValue(FovWidthDeg, other.FovWidthDeg) && SameValue(FovHeightDeg, other.FovHeightDeg) &&
           Matched == other.Matched && SensorWidth == other.SensorWidth && SensorHeight == other.SensorHeight &&
           SameValue(CdXX, other.CdXX) && SameValue(CdXY, other.CdXY) && SameValue(CdYX, other.CdYX) &&
           SameValue(CdYY, other.CdYY) && Tangent == other.Tangent;
}

std::string PlateSolution::ToString() const {
    return fmt::format("PlateSolution(RaDeg={} DecDeg={} PixelScaleArcsec={} RotationDeg={} FovWidthDeg={} "
                       "FovHeightDeg={} Matched={} SensorWidth={} SensorHeight={} CdXX={} CdXY={} CdYX={} CdYY={} "
                       "Tangent={})",
                       RaDeg, DecDeg, PixelScaleArcsec, RotationDeg, FovWidthDeg, FovHeightDeg, Matched, SensorWidth,
                       SensorHeight, CdXX, CdXY, CdYX, CdYY, Tangent ? Tangent->ToString() : "none");
}

// nlohmann::json finds this function and from_json by argument-dependent lookup, so they must stay
// in the namespace of PlateSolution. The ordered type writes the members in the order they are
// inserted.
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
    };
    // Without a tangent point the key is left out rather than written as null, since from_json
    // throws for a "Tangent" that is not an object.
    if (solution.Tangent) {
        json["Tangent"] = nlohmann::ordered_json{
            {"CrPix1", JsonDouble(solution.Tangent->CrPix1)},
            {"CrPix2", JsonDouble(solution.Tangent->CrPix2)},
            {"RaDeg", JsonDouble(solution.Tangent->RaDeg)},
            {"DecDeg", JsonDouble(solution.Tangent->DecDeg)},
        };
    }
    json["HasWcs"] = solution.HasWcs();
}

void from_json(const nlohmann::ordered_json& json, PlateSolution& solution) {
    if (!json.is_object()) {
        throw InvalidDataException("The stored plate solution is not a JSON object");
    }
    // Values are collected in a fresh object, so an exception halfway leaves the caller's solution
    // unchanged, and absent members become 0 instead of keeping what the caller had.
    PlateSolution read;
    // Each stored name is paired with the member it fills; the names must match those in to_json.
    // Integers need a table of their own because a pointer to an int member has another type.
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
    // The loop runs over the table and not over the JSON, which is why member order does not
    // matter and unknown names, "HasWcs" among them, are passed over.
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
    if (const auto found = json.find("Tangent"); found != json.end()) {
        if (!found->is_object()) {
            throw InvalidDataException("The stored tangent point is not a JSON object");
        }
        const std::pair<std::string_view, double PlateSolution::TangentPoint::*> tangentNumbers[] = {
            {"CrPix1", &PlateSolution::TangentPoint::CrPix1},
            {"CrPix2", &PlateSolution::TangentPoint::CrPix2},
            {"RaDeg", &PlateSolution::TangentPoint::RaDeg},
            {"DecDeg", &PlateSolution::TangentPoint::DecDeg},
        };
        PlateSolution::TangentPoint tangent;
        for (const auto& [name, member] : tangentNumbers) {
            if (const auto number = found->find(name); number != found->end()) {
                tangent.*member = ReadJsonDouble(*number);
            }
        }
        // The presence of the object is what counts: even one without members sets a tangent
        // point, with zeros, and so changes the projection ToWcs builds.
        read.Tangent = tangent;
    }
    solution = read;
}

} // namespace halvorn
