#pragma once

#include "pictures/FitsHeader.h"
#include "sky/Wcs.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

// Where a picture lies on the sky: the sky position of its centre, the CD matrix of a gnomonic projection about
// that centre, the picture size it refers to (for a frame the full, unbinned frame) and values derived from them
// for display. Also the program's only writer and reader of FITS world-coordinate cards: one kind of WCS only, TAN
// with a CD matrix and the reference pixel at the picture centre.
//
// Pixels are 0-based with centres at integer values, rows in stored order (bottom row first); the centre of a
// W x H picture is ((W - 1) / 2, (H - 1) / 2). A new solution has every value 0.
struct PlateSolution {
    double RaDeg = 0;            // right ascension of the picture centre, degrees
    double DecDeg = 0;           // declination of the picture centre, degrees
    double PixelScaleArcsec = 0; // arcseconds per pixel of the picture size below
    double RotationDeg = 0;      // rotation of the CD matrix, degrees in [0, 360) (Wcs::RotationDegrees)
    double FovWidthDeg = 0;      // field width, degrees
    double FovHeightDeg = 0;     // field height, degrees
    int Matched = 0;             // catalogue stars matched by the solve; 0 for a solution read from a header
    int SensorWidth = 0;         // width in pixels of the picture the solution refers to
    int SensorHeight = 0;        // height in pixels of that picture
    double CdXX = 0;             // CD matrix, radians per pixel: xi = CdXX dx + CdXY dy, eta = CdYX dx + CdYY dy,
    double CdXY = 0;             // for a pixel offset (dx, dy) from the picture centre
    double CdYX = 0;
    double CdYY = 0;

    // True when the solution can place pixels on the sky: a picture width above 0 and a CD term that is not zero
    // (a NaN term counts as not zero). Users of a solution ask this first.
    bool HasWcs() const;

    // The eleven FITS cards of this solution, in writing order, for the picture binned by `binning` (1 for a
    // picture of the solution's own size): keyword and value text, the strings unquoted. Throws
    // std::invalid_argument for a binning below 1.
    std::vector<std::pair<std::string, std::string>> ToFitsWcsCards(int binning) const;

    // Reads a solution back from the header of a width x height picture: CRVAL1/2, CD1_1 to CD2_2 and CRPIX1/2
    // must all be present, finite invariant numbers, the reference pixel within one pixel of the picture centre
    // and the projection TAN (CTYPE1/2 ending in "-TAN" or "-TAN-SIP", SIP terms ignored; absent CTYPEs are
    // taken as TAN). Anything else is no solution.
    static std::optional<PlateSolution> FromFitsHeader(const FitsHeader& header, int width, int height);

    // The projection model: this CD matrix about (RaDeg, DecDeg) in radians, the reference pixel at the centre.
    Wcs ToWcs() const;

    // Field-wise equality in which two NaN fields are equal, so a solution always equals its own copy.
    bool operator==(const PlateSolution& other) const;
    std::string ToString() const;
};

// The stored JSON form: the members in the order above, then "HasWcs" as true or false (ignored when read, as it
// is always computed). Reading accepts the members in any order, ignores unknown names and leaves 0 in absent
// ones; a member of the wrong kind is a damaged record and throws InvalidDataException.
void to_json(nlohmann::ordered_json& json, const PlateSolution& solution);
void from_json(const nlohmann::ordered_json& json, PlateSolution& solution);

} // namespace halvorn
