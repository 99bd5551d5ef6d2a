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
// with a CD matrix. The solver's solutions are projected about the picture centre; a solution read from a header
// keeps the header's reference pixel wherever it lies (a cropped stack, a cutout), so that it is written back as
// it was read and places every pixel as the header did.
//
// Pixels are 0-based with centres at integer values, rows in stored order (bottom row first); the centre of a
// W x H picture is ((W - 1) / 2, (H - 1) / 2). A new solution has every value 0.
struct PlateSolution {
    // The projection's tangent point when it is not the picture centre, in the header's own terms.
    struct TangentPoint {
        double CrPix1 = 0; // FITS CRPIX1: 1-based column of the tangent point (may lie outside the picture)
        double CrPix2 = 0; // FITS CRPIX2: 1-based row of the tangent point
        double RaDeg = 0;  // FITS CRVAL1: right ascension of the tangent point, degrees
        double DecDeg = 0; // FITS CRVAL2: declination of the tangent point, degrees

        bool operator==(const TangentPoint& other) const;
        std::string ToString() const;
    };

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
    // None: the projection is about the picture centre (RaDeg, DecDeg). Set: about this point, with RaDeg and DecDeg
    // the sky position of the picture centre through it.
    std::optional<TangentPoint> Tangent = std::nullopt;

    // True when the solution can place pixels on the sky: a picture width above 0 and a CD term that is not zero
    // (a NaN term counts as not zero). Users of a solution ask this first.
    bool HasWcs() const;

    // The eleven FITS cards of this solution, in writing order, for the picture binned by `binning` (1 for a
    // picture of the solution's own size): keyword and value text, the strings unquoted. A solution about the
    // centre names the centre of the binned picture; one with a tangent point names that point, moved onto the
    // binned pixels (as read, for binning 1). Throws std::invalid_argument for a binning below 1.
    std::vector<std::pair<std::string, std::string>> ToFitsWcsCards(int binning) const;

    // Reads a solution back from the header of a width x height picture: CRVAL1/2, CD1_1 to CD2_2 and CRPIX1/2
    // must all be present, finite invariant numbers and the projection TAN (CTYPE1/2 ending in "-TAN" or
    // "-TAN-SIP", SIP terms ignored; absent CTYPEs are taken as TAN). Anything else is no solution. A reference
    // pixel exactly at the picture centre gives a solution about the centre; any other one is kept as the
    // tangent point, and RaDeg and DecDeg are then where the centre pixel lies.
    static std::optional<PlateSolution> FromFitsHeader(const FitsHeader& header, int width, int height);

    // The projection model: this CD matrix about (RaDeg, DecDeg) in radians with the reference pixel at the centre,
    // or about the tangent point when there is one.
    Wcs ToWcs() const;

    // Field-wise equality in which two NaN fields are equal, so a solution always equals its own copy.
    bool operator==(const PlateSolution& other) const;
    std::string ToString() const;
};

// The stored JSON form: the members in the order above ("Tangent" only when there is one, an object of its four
// members), then "HasWcs" as true or false (ignored when read, as it is always computed). Reading accepts the members in any order, ignores unknown names and leaves 0 in absent
// ones; a member of the wrong kind is a damaged record and throws InvalidDataException.
void to_json(nlohmann::ordered_json& json, const PlateSolution& solution);
void from_json(const nlohmann::ordered_json& json, PlateSolution& solution);

} // namespace halvorn
