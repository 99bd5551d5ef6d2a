#pragma once

#include "pictures/PreviewImage.h"

#include <string>

namespace halvorn {

// The typical star of one ninth of the field: the stacked picture of its measured stars with their median shape.
struct RegionProfile {
    PreviewImage Picture{}; // the stacked star (StarProfile::Stack)
    double MedianEllip = 0; // median weighted ellipticity of the region's measured stars; NaN without stars
    double MedianFwhm = 0;  // median weighted FWHM, pixels; NaN without stars
    int Count = 0;          // stars stacked

    // Field-wise equality in which NaN equals NaN.
    bool operator==(const RegionProfile& other) const;
    std::string ToString() const;
};

} // namespace halvorn
