#pragma once

#include <string>
#include <vector>

namespace halvorn {

// How star size and shape vary over a frame's field. The star-size map has Rows x Cols cells; the shape is kept
// for each ninth of the field (3 x 3 regions). Cells and regions are row-major in map order: column 0 holds the
// smallest x and row 0 the largest y (the top of the picture as shown). The field mapper fills it; a new one is
// empty. A stored shape may hold arrays of other lengths, so users check the lengths before indexing.
struct FieldShape {
    int Cols = 0;               // columns of the star-size map
    int Rows = 0;               // rows of the star-size map
    std::vector<double> Fwhm{}; // Rows x Cols: each cell's median FWHM over the frame's median; 0 with too few stars
    std::vector<double> E1{};   // 9 regions: mean of e cos 2 theta over the region's stars
    std::vector<double> E2{};   // 9 regions: mean of e sin 2 theta (theta from +x towards +y, the top)
    std::vector<int> Count{};   // 9 regions: number of stars

    // Field-wise equality in which NaN equals NaN, so a shape always equals its own copy.
    bool operator==(const FieldShape& other) const;
    std::string ToString() const;
};

} // namespace halvorn
