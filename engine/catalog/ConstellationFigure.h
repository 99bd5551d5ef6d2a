#pragma once

#include "sky/PixelPoint.h"

#include <string>
#include <vector>

namespace halvorn {

// A vertex of a constellation figure, degrees.
struct FigurePoint {
    double RaDeg = 0;
    double DecDeg = 0;

    bool operator==(const FigurePoint&) const = default;
};

// The stick figure of one constellation: polylines of sky points, some running back over themselves so that one
// path draws a branching figure.
struct ConstellationFigure {
    std::string Abbreviation; // three letters, such as And
    std::string Name;         // such as Andromeda
    std::vector<std::vector<FigurePoint>> Lines;

    bool operator==(const ConstellationFigure&) const = default;
    std::string ToString() const;
};

// A figure projected into a picture: pixel polylines clipped to the picture (each at least two points), the
// figure's vertices inside it, where its name goes and the share of its angular length the picture shows.
// Pixels as Wcs::SkyToPixel gives them (rows in stored order).
struct ConstellationMark {
    std::string Abbreviation;
    std::string Name;
    std::vector<std::vector<PixelPoint>> Lines;
    std::vector<PixelPoint> Stars;
    PixelPoint LabelAt;
    double Visible = 0; // 0 to 1

    bool operator==(const ConstellationMark&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
