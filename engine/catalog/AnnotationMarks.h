#pragma once

#include "catalog/ObjectKinds.h"
#include "sky/PixelPoint.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// The marks of a solved picture's annotations, in picture pixels (0-based, pixel centres at whole numbers, rows in
// stored order as Wcs::SkyToPixel gives them).

// A catalogue object in the picture, with its projected outline.
struct DsoMark {
    std::string Label;                 // the designation, or the designation, one space and the common name
    std::optional<std::string> Detail{}; // the catalogue's type
    double X = 0;                      // centre, pixels
    double Y = 0;
    double SizePx = 0;               // major axis, pixels
    std::vector<PixelPoint> Outline{}; // the projected ellipse
    double Rank = 0;                 // display priority, higher first
    std::optional<double> Magnitude{};
    double MajorArcmin = 0;                // the major axis used: 1 when the catalogue gives none
    std::optional<std::string> CommonName{}; // absent when empty

    ObjectFamily Family() const { return ObjectKinds::FamilyOf(Detail); }
    std::string TypeName() const { return ObjectKinds::NameOf(Detail); }

    bool operator==(const DsoMark& other) const;
    std::string ToString() const;
};

// A named star inside the picture.
struct StarMark {
    std::string Name;
    double X = 0;
    double Y = 0;
    double Magnitude = 0; // NaN when the catalogue gives none

    bool operator==(const StarMark& other) const;
    std::string ToString() const;
};

// One run of a grid line inside the picture: a line of constant right ascension or declination.
struct GridLine {
    std::vector<PixelPoint> Points; // at least two
    std::string Label;              // "12h30m" or "+45°30′"
    bool IsRightAscension = false;  // false for a line of constant declination
    double LabelX = 0;              // where the label goes: the run's end with the smaller x
    double LabelY = 0;

    bool operator==(const GridLine&) const = default;
    std::string ToString() const;
};

// Unit vectors in picture pixels from the picture centre towards north and east; all 0 when unknown.
struct CompassVectors {
    double NorthX = 0;
    double NorthY = 0;
    double EastX = 0;
    double EastY = 0;

    bool operator==(const CompassVectors&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
