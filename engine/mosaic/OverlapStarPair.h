#pragma once

#include <string>

namespace halvorn {

// One star seen in two panels' overlap, at the canvas positions each panel gives it; PanelJ is -1 when the partner
// is a star of a previously planned layout rather than a panel.
struct OverlapStarPair {
    int PanelI = 0;
    int PanelJ = 0;
    double Xi = 0; // canvas pixels, as panel I places the star
    double Yi = 0;
    double Xj = 0; // canvas pixels, as panel J (or the earlier layout) places it
    double Yj = 0;

    bool operator==(const OverlapStarPair&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
