#pragma once

#include "measure/FwhmMap.h"

#include <string>
#include <vector>

namespace halvorn {

// What the field shapes of many frames (a night) say about the optics: the combined star-size map, the combined
// shape of each ninth of the field, and which of tilt, curvature and stretched corners hold up in both halves of
// the frames.
struct FieldOptics {
    FwhmMap Map{};                   // combined cells in pixels (relative cell x the given median); empty text
    std::vector<double> E1{};        // 9 regions, row-major in map order: count-weighted mean e cos 2 theta
    std::vector<double> E2{};        // 9 regions: count-weighted mean of the second component
    double Tilt = 0;                 // size change from one side to the opposite one, fraction of the median
    double TiltAngle = 0;            // direction in which stars grow, degrees (0 = right, 90 = top)
    double Edges = 0;                // size change from the centre to a corner, fraction; negative: centre larger
    double CornerStretch = 0;        // mean radial ellipticity of the outer regions; positive: along the radius
    double CentreEllipticity = 0;    // ellipticity of the centre region
    int Frames = 0;                  // frames combined
    bool TiltConfirmed = false;      // the tilt shows in both halves of the frames
    bool CurvatureConfirmed = false; // the curvature shows, round, in both halves
    bool CornersConfirmed = false;   // the corners' stretch shows in both halves, beyond the centre's

    // Field-wise equality in which NaN equals NaN.
    bool operator==(const FieldOptics& other) const;
    std::string ToString() const;
};

} // namespace halvorn
