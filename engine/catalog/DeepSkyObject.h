#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// One object of the deep-sky catalogue: a galaxy, nebula, cluster or other object with its designations, where it
// lies and how large it is. Angles are degrees, sizes arcminutes; NaN where the tables give no number.
struct DeepSkyObject {
    std::string Designation;               // primary designation: M31, NGC 7000, IC 1805, C14, LBN 1, Sh2-155 ...
    std::optional<std::string> CommonName; // such as Orion Nebula
    std::vector<std::string> Aliases;      // other designations, in the order they were learned
    double RaDeg = 0;                      // right ascension, degrees; NaN when the table value did not parse
    double DecDeg = 0;                     // declination, degrees; NaN when unparsable
    double MajorArcmin = 0;                // major axis, arcminutes; NaN when unknown
    double MinorArcmin = 0;                // minor axis, arcminutes; the major axis when the table gives none
    double PositionAngleDeg = 0;           // position angle of the major axis, north through east; NaN when unknown
    std::optional<double> Magnitude;       // visual magnitude
    std::optional<std::string> Type;       // the table's type: a code ("G", "OCl") or words ("Open cluster")

    // The designation, followed by the common name in parentheses when there is one.
    std::string DisplayName() const;

    bool operator==(const DeepSkyObject& other) const;
    std::string ToString() const;
};

// A star with a proper name, for the annotations. Degrees; Magnitude NaN when the table gives none.
struct NamedStar {
    std::string Name;
    double RaDeg = 0;
    double DecDeg = 0;
    double Magnitude = 0;

    bool operator==(const NamedStar& other) const;
    std::string ToString() const;
};

} // namespace halvorn
