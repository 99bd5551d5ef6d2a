#pragma once

#include "measure/FieldOptics.h"
#include "measure/FieldShape.h"
#include "measure/FwhmMap.h"
#include "measure/RegionProfile.h"
#include "measure/Star.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class FitsImage;

// Maps how star size and shape change across the field and reads the optics from it: sensor tilt (stars grow
// towards one side), field curvature or a wrong corrector spacing (stars grow towards the corners, or the centre),
// and stretched corners (corner stars elongated along or across the line to the centre), for one frame or for the
// stored shapes of many.
//
// Map coordinates: a star at (X, Y) of a W x H picture falls in map column floor(X / W x cols) and map row
// floor((H - 1 - Y) / H x rows), both held to the grid, so map row 0 holds the largest Y: the top of the picture as
// it is shown. For the fits a cell (row i, column j) sits at u = 2j / (cols - 1) - 1 and v = 1 - 2i / (rows - 1)
// (0 for a single column or row): u grows to the right, v to the top. Ellipticity components are taken in the same
// frame, with angles counted from +x towards +y (the top).
//
// The measured stars are those that are not saturated, whose WFwhm is a number above 0 and whose WEllip is a
// number (the weighted shape pass fills both).
struct FieldMapper {
    // The shape of a star-size map fitted with a plane and a bowl.
    struct Shape {
        double Tilt = 0;    // size change from one side to the opposite side, fraction of the median
        double Edges = 0;   // size change from the centre to a corner, fraction; negative when the centre is larger
        double Angle = 0;   // direction in which stars grow, degrees (0 = right, 90 = top)
        bool Round = false; // the curvature is about equal along both axes

        bool operator==(const Shape&) const = default;
        std::string ToString() const;
    };

    // The one-line diagnosis of a map and whether it names neither tilt nor curvature.
    struct Diagnosis {
        std::string Text;
        bool Plain = true;

        bool operator==(const Diagnosis&) const = default;
        std::string ToString() const;
    };

    // Fewer measured stars than this give no shape and no map.
    static constexpr int MinStars = 40;

    // The measured stars, in their order.
    static std::vector<Star> Measured(std::span<const Star> stars);

    // The frame's field shape for its record, on a grid of cols columns and as many rows as the picture's aspect
    // asks (at least 2): each cell's median WFwhm over the frame's median (0.001; 0 for a cell with fewer than 3
    // stars) and each ninth's mean ellipticity components (0.0001) and star count. None with fewer than 40
    // measured stars, a size not above 0 or a median not above 0. Throws std::invalid_argument for cols below 1.
    static std::optional<FieldShape> ShapeOf(std::span<const Star> stars, int width, int height, int cols);

    // The star-size map of one frame with its diagnosis, the findings checked on the two halves of the stars
    // (even and odd positions). None with fewer than 40 measured stars or a size not above 0. Throws
    // std::invalid_argument for cols below 1.
    static std::optional<FwhmMap> Map(std::span<const Star> stars, int width, int height,
                                      std::optional<double> pixelScale, int cols);

    // The median WFwhm of each map cell (cols x rows values, row-major in map order); NaN for a cell with fewer
    // than 3 stars. Every star given counts: pass the measured ones.
    static std::vector<double> CellValues(std::span<const Star> stars, int width, int height, int cols, int rows);

    // Fits value = a + b u + c v + d (u^2 + v^2) to the cells with a value (and a + b u + c v + p u^2 + q v^2 to
    // judge roundness). None with fewer than 8 such cells, a median not above 0 or a singular fit.
    static std::optional<Shape> Fit(std::span<const double> cells, int cols, int rows, double median);

    // Solves the n x n system (row-major matrix, n = rightSide.size()) by Gauss-Jordan elimination with partial
    // pivoting; none when a pivot is below 1e-12 in magnitude. Throws std::invalid_argument when the matrix is not
    // n x n.
    static std::optional<std::vector<double>> Solve(std::span<const double> matrix, std::span<const double> rightSide);

    // The diagnosis of a shape, with tilt and curvature believed only when both half-sample shapes show them.
    static Diagnosis Describe(const std::optional<Shape>& shape, const std::optional<Shape>& firstHalf,
                              const std::optional<Shape>& secondHalf);

    // The optics of many frames: the field shapes of the most common grid size (the first such size on a tie)
    // combined cell by cell, fitted, and checked on the two halves of those frames (even and odd positions). None
    // when that group has fewer than minFrames shapes, the median is not above 0 or the fit fails.
    static std::optional<FieldOptics> Combine(std::span<const FieldShape> shapes, double medianFwhm,
                                              std::optional<double> pixelScale, int minFrames);

    // The side an angle points to: "right", "top-right", "top", "top-left", "left", "bottom-left", "bottom" or
    // "bottom-right", each 45 degrees wide and centred on its direction (lower bounds included).
    static std::string_view Side(double angleDeg);

    // The stacked star of each ninth of the field (row-major in map order) from its measured stars, at most 80 of
    // them, cut-outs of 2 halfSize + 1 pixels drawn factor times larger; with the region's median WEllip and
    // WFwhm. Throws what StarProfile::Stack throws for bad sizes.
    static std::vector<RegionProfile> Regions(const FitsImage& picture, std::span<const Star> stars, int halfSize,
                                              int factor);
};

} // namespace halvorn
