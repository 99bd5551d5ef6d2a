#pragma once

#include "catalog/AnnotationMarks.h"

#include <string>
#include <vector>

namespace halvorn {

class Wcs;
struct PlateSolution;

// The right-ascension and declination grid of a solved picture: lines at a round step chosen from the field size,
// sampled at 81 points and cut into runs where they leave the picture (with a 2-pixel margin) or come within 0.1
// degree of a pole. At most 64 runs.
struct SkyGrid {
    // The grid spacing in degrees for a field diagonal: the first of 1', 2', 5', 10', 15', 30', 1, 2, 5, 10, 15
    // and 30 degrees that fits the diagonal at most 8 times; 30 degrees for any larger field.
    static double StepFor(double diagonalDeg);

    // The grid runs of the picture the solution describes; wcs is the solution's projection.
    static std::vector<GridLine> Build(const Wcs& wcs, const PlateSolution& solution, double stepDeg);

    // "+45°30′", "-05°": sign, two-digit degrees and, unless zero, two-digit arcminutes (halves to even).
    static std::string DecLabel(double valueDeg);
    // "12h30m", "0h": hours in 0 to 23 and, unless zero, two-digit minutes (halves to even).
    static std::string RaLabel(double valueDeg);
};

} // namespace halvorn
