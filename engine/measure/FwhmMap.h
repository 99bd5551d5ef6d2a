#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// A star-size map of the field with its one-line diagnosis, as the preview shows it. Cells are row-major in map
// order (column 0 the smallest x, row 0 the largest y: the top of the picture as shown).
struct FwhmMap {
    std::vector<double> Values{};     // Rows x Cols cell values, pixels; NaN for a cell without a value
    std::string Text;                 // the diagnosis: tilt, curvature, or how even the field is
    double MedianFwhm = 0;            // the frame's (or the night's) median star size, pixels
    int Cols = 0;                     // map columns
    int Rows = 0;                     // map rows
    bool Plain = true;                // the text names neither tilt nor curvature
    std::optional<double> PixelScale; // arcseconds per pixel; the view then shows cells in arcseconds

    // Field-wise equality in which NaN equals NaN.
    bool operator==(const FwhmMap& other) const;
    std::string ToString() const;
};

} // namespace halvorn
