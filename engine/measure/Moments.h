#pragma once

#include <span>
#include <string>
#include <vector>

namespace halvorn {

// Intensity moments of a small box of values.
struct Moments {
    struct Result {
        double CentroidX = 0;  // value-weighted mean column, pixels from the box's left edge column
        double CentroidY = 0;  // value-weighted mean row, pixels from the box's first row
        double SigmaMajor = 1; // major-axis standard deviation, pixels, at least 1
        double SigmaMinor = 1; // minor-axis standard deviation, pixels, at least 0.1

        bool operator==(const Result&) const = default;

        std::string ToString() const;
    };

    // One nonzero value of a box, at column X and row Y counted from the box's corner.
    struct BoxValue {
        int X = 0;
        int Y = 0;
        double Value = 0;
    };

    // The moments of the row-major values of a box width x height. When the values do not sum above 0 the result
    // is the box centre (width / 2, height / 2) with both sigmas 1.
    static Result Measure(std::span<const double> values, int width, int height);

    // The same moments of a box that is zero except at the listed values, given in raster order (row by row, left
    // to right). The sums skip only zero terms, so the result is that of the dense box to the last bit, at a cost
    // that follows the number of values rather than the box's area.
    static Result Measure(std::span<const BoxValue> values, int width, int height);
};

} // namespace halvorn
