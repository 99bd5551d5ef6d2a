/*
 * Checks how star sizes and shapes across a frame become a map, a diagnosis in words and a summary
 * over many frames. FieldStars turns a FieldModel into a noise-free star list, so the expected
 * tilt, curvature and stretch can be worked out by hand. Single-frame tests pass that list to
 * ShapeOf or Map; multi-frame tests first make FieldShape records with Frames and then pass them
 * to Combine. Solve, Fit and Side are also tested alone, on small inputs. The last test draws a
 * real picture, because Regions stacks pixels as well as reading the star list.
 */
#include "measure/FieldMapper.h"

#include "measure/Elongation.h"
#include "pictures/FitsImage.h"
#include "support/FieldMapPrinters.h"
#include "support/RecordPrinters.h"
#include "support/StarPrinters.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// Marks a map cell without a value, as CellValues does; Fit must skip such cells.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double DegreesPerRadian = 180 / std::numbers::pi;

// A field of measured stars on a regular lattice: side x side stars in every map cell of a cols x rows grid over a
// width x height frame, listed cell by cell (map row 0 first). Each star's weighted size comes from the map
// coordinates (u, v) of its cell (and its place in the list), its weighted shape from its pixel position.
struct FieldModel {
    // With these defaults a map cell is 1000 x 1000 px and holds 9 stars, so the field has 216
    // stars and each ninth of the frame 24.
    int Width = 6000;
    int Height = 4000;
    int Cols = 6;
    int Rows = 4;
    int Side = 3;
    // The index is the star's place in the whole list, which lets a model treat alternate stars
    // differently.
    std::function<double(double u, double v, std::size_t index)> Fwhm = [](double, double, std::size_t) { return 3.0; };
    // Ellipticity and angle (degrees from +x towards +y) of a star at a pixel position.
    std::function<std::pair<double, double>(double x, double y)> Shape = [](double, double) {
        return std::pair{0.0, 0.0};
    };
};

std::vector<Star> FieldStars(const FieldModel& model) {
    std::vector<Star> stars;
    for (int i = 0; i < model.Rows; ++i) {
        for (int j = 0; j < model.Cols; ++j) {
            // u runs from -1 in the first column to 1 in the last: with 6 columns, column 1 is at
            // 2 / 5 - 1 = -0.6. A single column gets 0, as the division would be by zero.
            const double u = model.Cols < 2 ? 0 : 2.0 * j / (model.Cols - 1) - 1;
            // v falls from 1 in map row 0 to -1 in the last row, so positive v means the top of
            // the frame.
            const double v = model.Rows < 2 ? 0 : 1 - 2.0 * i / (model.Rows - 1);
            for (int a = 0; a < model.Side; ++a) {
                for (int b = 0; b < model.Side; ++b) {
                    // Stars sit at the middle of equal sub-cells, which keeps them off the cell
                    // borders: the first of three in a 1000 px cell is at 166.7.
                    const double x = (j + (a + 0.5) / model.Side) * model.Width / model.Cols;
                    // y grows upwards while map rows count downwards, hence the subtraction from
                    // Height - 1: the first star of row 0 is at 3999 - 166.7 = 3832.3.
                    const double y = model.Height - 1 - (i + (b + 0.5) / model.Side) * model.Height / model.Rows;
                    const auto [ellip, angle] = model.Shape(x, y);
                    // stars.size() is read before the new star is added, so the first star has
                    // index 0.
                    stars.push_back(Star{.X = x,
                                         .Y = y,
                                         .Flux = 5000,
                                         .WEllip = ellip,
                                         .WAngle = angle,
                                         .WFwhm = model.Fwhm(u, v, stars.size())});
                }
            }
        }
    }
    return stars;
}

// Stars elongated along (radial = true) or across the line to the frame's centre, with ellipticity e, outside
// the centre ninth; round inside it.
std::function<std::pair<double, double>(double, double)> Stretched(int width, int height, double e, bool radial,
                                                                   bool cornersOnly = false) {
    // Captures by value, as the returned function outlives this call's parameters.
    return [=](double x, double y) {
        const double dx = x - (width - 1) / 2.0;
        const double dy = y - (height - 1) / 2.0;
        const bool outerX = std::abs(dx) > width / 6.0;
        const bool outerY = std::abs(dy) > height / 6.0;
        // Beyond a sixth of the frame from the centre on one axis is outside the centre ninth;
        // beyond it on both axes is a corner ninth. The side ninths are therefore stretched unless
        // cornersOnly is set.
        if (cornersOnly ? !(outerX && outerY) : !(outerX || outerY)) {
            return std::pair{0.0, 0.0};
        }
        const double towardsCentre = std::atan2(dy, dx) * DegreesPerRadian;
        // An elongation axis repeats after 180 degrees. Adding 360 first keeps fmod's input
        // positive: a star at -135 degrees, stretched across the radius, gives 315 and then 135.
        return std::pair{e, std::fmod(towardsCentre + (radial ? 0 : 90) + 360, 180.0)};
    };
}

TEST(FieldMapper, SizesTheGridByTheFramesAspect) {
    struct GridCase {
        int Width;
        int Height;
        int Cols;
        int Rows;
    };
    // Rows are columns x height / width: 6 x 4000 / 6000 = 4, and 6 x 6000 / 4000 = 9. The 10000 x
    // 100 frame would get 0.06 rows and is held to the minimum of 2.
    for (const auto& c : {GridCase{6000, 4000, 6, 4}, GridCase{4000, 6000, 6, 9}, GridCase{10000, 100, 6, 2},
                          GridCase{3000, 2000, 5, 3}, GridCase{2500, 1000, 6, 2}}) {
        // 2.4 rows for the last one, 3.33 for the one before: both round down.
        const auto stars = FieldStars({.Width = c.Width, .Height = c.Height, .Cols = 5, .Rows = 5, .Side = 2});
        // The stars lie on their own 5 x 5 lattice with 4 per cell. These 100 stars pass the
        // minimum of forty, and the lattice need not match the grid asked for.
        const auto shape = FieldMapper::ShapeOf(stars, c.Width, c.Height, c.Cols);
        ASSERT_TRUE(shape.has_value()) << c.Width << " x " << c.Height;
        EXPECT_EQ(shape->Cols, c.Cols);
        EXPECT_EQ(shape->Rows, c.Rows) << c.Width << " x " << c.Height;
        EXPECT_EQ(shape->Fwhm.size(), static_cast<std::size_t>(c.Cols * c.Rows));
    }
}

TEST(FieldMapper, NeedsFortyMeasuredStars) {
    std::vector<Star> stars;
    for (int i = 0; i < 39; ++i) {
        stars.push_back(Star{.X = 150.0 * i, .Y = 100.0 * (i % 30), .WEllip = 0.05, .WAngle = 10, .WFwhm = 3});
    }
    // Stars the weighted shape pass did not measure, or that are saturated, do not count.
    stars.push_back(Star{.X = 10, .Y = 10, .Saturated = true, .WEllip = 0.05, .WAngle = 10, .WFwhm = 3});
    // No weighted ellipticity or angle here, and no weighted size in the next star; a size of 0 in
    // the one after counts as unmeasured too.
    stars.push_back(Star{.X = 20, .Y = 10, .WFwhm = 3});
    stars.push_back(Star{.X = 30, .Y = 10, .WEllip = 0.05, .WAngle = 10});
    stars.push_back(Star{.X = 40, .Y = 10, .WEllip = 0.05, .WAngle = 10, .WFwhm = 0});
    EXPECT_EQ(FieldMapper::Measured(stars).size(), 39U);
    EXPECT_EQ(FieldMapper::ShapeOf(stars, 6000, 4000, 6), std::nullopt);
    EXPECT_EQ(FieldMapper::Map(stars, 6000, 4000, 1.2, 6), std::nullopt);

    stars.push_back(Star{.X = 50, .Y = 10, .WEllip = 0.05, .WAngle = 10, .WFwhm = 3});
    // The fortieth usable star tips the balance. It was added last, so finding it at the back also
    // shows that Measured keeps the list's order.
    const auto measured = FieldMapper::Measured(stars);
    ASSERT_EQ(measured.size(), 40U);
    EXPECT_EQ(measured.back(), stars.back());
    EXPECT_NE(FieldMapper::ShapeOf(stars, 6000, 4000, 6), std::nullopt);
    // A frame without width is bad data and gives no shape, while a grid without columns is a
    // caller's mistake and throws.
    EXPECT_EQ(FieldMapper::ShapeOf(stars, 0, 4000, 6), std::nullopt);
    EXPECT_THROW(FieldMapper::ShapeOf(stars, 6000, 4000, 0), std::invalid_argument);
}

TEST(FieldMapper, ShapeHoldsRelativeCellSizesAndTheShapeOfEachNinth) {
    FieldModel model;
    // Left half of the map 2 px, right half 4 px: the median of all is 3.
    model.Fwhm = [](double u, double, std::size_t) { return u < 0 ? 2.0 : 4.0; };
    model.Shape = [](double x, double y) {
        // The limits are the thirds of the 6000 x 4000 frame. No star lies near them: the closest
        // rows are at y = 2832 and 2499, so rounding cannot move a star into another ninth.
        if (x > 4000 && y > 2666) { // top-right ninth: along the diagonal to the top-right
            return std::pair{0.2, 45.0};
        }
        if (x > 4000 && y < 1333) { // bottom-right ninth: along the diagonal to the bottom-right
            return std::pair{0.2, 135.0};
        }
        if (x > 2000 && x < 4000 && y > 1333 && y < 2666) { // centre: along the rows
            return std::pair{0.05, 0.0};
        }
        if (x < 2000 && y > 1333 && y < 2666) { // left middle: along the columns
            return std::pair{0.1, 90.0};
        }
        return std::pair{0.0, 0.0};
    };
    auto stars = FieldStars(model);
    // Map cells (row 3, columns 0 and 5) keep 2 of their stars each: too few for a value.
    stars.erase(stars.begin() + 3 * 6 * 9 + 5 * 9 + 2, stars.begin() + 3 * 6 * 9 + 5 * 9 + 9);
    // The later cell is cut first: removing seven stars from cell 18 before cell 23 would shift
    // cell 23's offsets by seven.
    stars.erase(stars.begin() + 3 * 6 * 9 + 2, stars.begin() + 3 * 6 * 9 + 9);

    const auto shape = FieldMapper::ShapeOf(stars, model.Width, model.Height, 6);
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->Cols, 6);
    EXPECT_EQ(shape->Rows, 4);
    // 2 / 3 and 4 / 3 rounded to three decimals. ShapeOf stores rounded values, which is why whole
    // vectors can be compared exactly below.
    const double l = 0.667;
    const double r = 1.333;
    EXPECT_EQ(shape->Fwhm, (std::vector<double>{l, l, l, r, r, r, l, l, l, r, r, r, //
                                                l, l, l, r, r, r, 0, l, l, r, r, 0}));
    // Shapes are stored as e cos(2 angle) and e sin(2 angle), so that opposite directions agree
    // and perpendicular ones cancel. 0.1 at 90 degrees gives E1 = -0.1; 0.2 at 45 and at 135
    // degrees gives E2 = 0.2 and -0.2.
    EXPECT_EQ(shape->E1, (std::vector<double>{0, 0, 0, -0.1, 0.05, 0, 0, 0, 0}));
    EXPECT_EQ(shape->E2, (std::vector<double>{0, 0, 0.2, 0, 0, 0, 0, 0, -0.2}));
    // The ninths run row by row from the top left. The two bottom corners have lost 7 of their 24
    // stars and still give a shape.
    EXPECT_EQ(shape->Count, (std::vector<int>{24, 24, 24, 24, 24, 24, 17, 24, 17}));

    // CellValues returns sizes in pixels and NaN for a cell with too few stars, where the stored
    // shape has ratios to the median and 0. Cells 18 and 23 are the two thinned ones.
    const auto cells = FieldMapper::CellValues(FieldMapper::Measured(stars), model.Width, model.Height, 6, 4);
    EXPECT_TRUE(std::isnan(cells[18]));
    EXPECT_EQ(cells[0], 2.0);
    EXPECT_EQ(cells[22], 4.0);
    EXPECT_TRUE(std::isnan(cells[23]));
}

struct MapCase {
    const char* Name;
    FieldModel Model;
    std::string Text;
    // True when no tilt or curvature is reported, which includes fields that are uneven without a
    // clear pattern.
    bool Plain;
};

class FieldMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(FieldMap, DiagnosesTheField) {
    const auto& c = GetParam();
    const auto stars = FieldStars(c.Model);
    // The pixel scale of 1.25 is carried through to the map; the texts give percentages, so it
    // does not change them.
    const auto map = FieldMapper::Map(stars, c.Model.Width, c.Model.Height, 1.25, c.Model.Cols);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->Text, c.Text);
    EXPECT_EQ(map->Plain, c.Plain);
    EXPECT_EQ(map->Cols, c.Model.Cols);
    EXPECT_EQ(map->Rows, c.Model.Rows);
    EXPECT_EQ(map->PixelScale, 1.25);
    EXPECT_EQ(map->Values.size(), static_cast<std::size_t>(c.Model.Cols * c.Model.Rows));
}

// Makes a default 6 x 4 field in which star sizes alone vary; the stars stay round.
FieldModel Sized(std::function<double(double, double, std::size_t)> fwhm, int side = 3) {
    FieldModel model;
    model.Fwhm = std::move(fwhm);
    model.Side = side;
    return model;
}

// Tilt is the size difference from one side to the other over the median: 3 x 0.075 x 2 / 3 = 15%
// for TiltRight. A diagonal adds as a vector: 2 x 0.06 x sqrt(2) = 17% for TiltBottomLeft.
// SmallTilt's 10% stays below what is reported, and a centre larger than the corners reads as 0%,
// not as a negative number. TiltInOneHalfOnly uses 16 stars per cell, so both halves of the
// alternating list have 8 in each cell and can be fitted separately.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldMap,
    ::testing::Values(
        MapCase{"TiltRight", Sized([](double u, double, std::size_t) { return 3 * (1 + 0.075 * u); }),
                "Stars on the right are about 15% larger than on the opposite side - sensor tilt, or focus shifting "
                "across the field.",
                false},
        MapCase{"TiltTop", Sized([](double, double v, std::size_t) { return 3 * (1 + 0.1 * v); }),
                "Stars on the top are about 20% larger than on the opposite side - sensor tilt, or focus shifting "
                "across the field.",
                false},
        MapCase{"TiltBottomLeft", Sized([](double u, double v, std::size_t) { return 3 * (1 - 0.06 * u - 0.06 * v); }),
                "Stars on the bottom-left are about 17% larger than on the opposite side - sensor tilt, or focus "
                "shifting across the field.",
                false},
        // Median 3 (1 + 0.15 x (1.04 + 1.111) / 2); edges 2 x 0.45 / median = 0.258.
        MapCase{"Curvature", Sized([](double u, double v, std::size_t) { return 3 * (1 + 0.15 * (u * u + v * v)); }),
                "The corners' stars are about 26% larger than the centre's - field curvature, or the corrector's "
                "spacing (backfocus) is off.",
                false},
        // Median 3 (1 + 0.15 x 1.0756) as before (the tilt is odd in u); tilt 2 x 0.225 / 3.484 = 0.129.
        MapCase{"CurvatureAndTilt",
                Sized([](double u, double v, std::size_t) { return 3 * (1 + 0.075 * u + 0.15 * (u * u + v * v)); }),
                "The corners' stars are about 26% larger than the centre's - field curvature, or the corrector's "
                "spacing (backfocus) is off; stars on the right are about 13% larger than on the opposite side - "
                "sensor tilt, or focus shifting across the field.",
                false},
        MapCase{"CentreLargerIsNoCurvature",
                Sized([](double u, double v, std::size_t) { return 3 * (1 - 0.03 * (u * u + v * v)); }),
                "Even across the field: no side or corner more than 0% softer than the rest.", true},
        MapCase{"SmallTilt", Sized([](double u, double, std::size_t) { return 3 * (1 + 0.05 * u); }),
                "Even across the field: no side or corner more than 10% softer than the rest.", true},
        MapCase{"Flat", Sized([](double, double, std::size_t) { return 3.0; }),
                "Even across the field: no side or corner more than 0% softer than the rest.", true},
        // Only the stars at even places of the list grow to the right: the halves disagree.
        MapCase{"TiltInOneHalfOnly",
                Sized([](double u, double, std::size_t index) { return index % 2 == 0 ? 3 * (1 + 0.2 * u) : 3.0; }, 4),
                "No clear pattern: star sizes vary across the field, but not in one direction - too few stars to "
                "tell tilt from chance.",
                true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FieldMapper, MapsOnlyAcrossEnoughCells) {
    // 45 stars in two cells: enough stars, too few cells for a fit.
    std::vector<Star> stars;
    for (int i = 0; i < 45; ++i) {
        // The first 20 stars are at x = 100 to 119 and the other 25 at 5856 to 5880, all near the
        // top: cells 0 and 5 of map row 0.
        stars.push_back(Star{.X = i < 20 ? 100.0 + i : 5900.0 - i, .Y = 3900, .WEllip = 0, .WAngle = 0, .WFwhm = 3});
    }
    // Too few cells still give a map with its median and cell values; just the diagnosis is
    // withheld. This differs from having fewer than forty stars, where there is no map at all.
    const auto map = FieldMapper::Map(stars, 6000, 4000, std::nullopt, 6);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->Text, "Too few stars across the field to map.");
    EXPECT_TRUE(map->Plain);
    EXPECT_EQ(map->MedianFwhm, 3);
    EXPECT_EQ(map->PixelScale, std::nullopt);
    EXPECT_EQ(map->Values[0], 3);
    EXPECT_EQ(map->Values[5], 3);
    EXPECT_TRUE(std::isnan(map->Values[1]));
}

TEST(FieldMapper, SolvesSmallSystems) {
    // The matrix is listed row by row. With the solution (1, 2, 3) the rows give 4 + 3 = 7, 1 + 2
    // + 3 = 6 and 2 + 2 + 9 = 13.
    const std::vector<double> matrix{0, 2, 1, 1, 1, 1, 2, 1, 3}; // the first pivot needs a row swap
    const auto x = FieldMapper::Solve(matrix, std::vector<double>{7, 6, 13});
    ASSERT_TRUE(x.has_value());
    EXPECT_NEAR((*x)[0], 1, 1e-12);
    EXPECT_NEAR((*x)[1], 2, 1e-12);
    EXPECT_NEAR((*x)[2], 3, 1e-12);
    // The second row is twice the first, so elimination leaves a zero pivot.
    EXPECT_EQ(FieldMapper::Solve(std::vector<double>{1, 2, 2, 4}, std::vector<double>{1, 2}), std::nullopt);
    // A pivot this small counts as zero; dividing by it would blow rounding errors up into a
    // solution.
    EXPECT_EQ(FieldMapper::Solve(std::vector<double>{1e-13}, std::vector<double>{1}), std::nullopt);
    // Two unknowns need four matrix entries; a mismatch in sizes throws instead of reporting an
    // unsolvable system.
    EXPECT_THROW(FieldMapper::Solve(std::vector<double>{1, 2, 3}, std::vector<double>{1, 2}), std::invalid_argument);
}

TEST(FieldMapper, FitsOnlyEnoughCellsSpreadOverTheField) {
    std::vector<double> cells(24, 3.0);
    const auto flat = FieldMapper::Fit(cells, 6, 4, 3);
    ASSERT_TRUE(flat.has_value());
    EXPECT_NEAR(flat->Tilt, 0, 1e-12);
    EXPECT_NEAR(flat->Edges, 0, 1e-12);
    // Tilt and edges are fractions of the median, so a median of 0 leaves nothing to divide by.
    EXPECT_EQ(FieldMapper::Fit(cells, 6, 4, 0), std::nullopt);
    // Leaves values in cells 0 to 6, which is the whole top row and one cell of the next.
    for (std::size_t i = 7; i < cells.size(); ++i) {
        cells[i] = NaN;
    }
    EXPECT_EQ(FieldMapper::Fit(cells, 6, 4, 3), std::nullopt); // 7 cells
    // A single column cannot tell left from right: the fit is singular.
    EXPECT_EQ(FieldMapper::Fit(std::vector<double>(9, 3.0), 1, 9, 3), std::nullopt);
    // The cell list must hold exactly columns x rows values, here 24.
    EXPECT_THROW(FieldMapper::Fit(std::vector<double>(23, 3.0), 6, 4, 3), std::invalid_argument);
}

TEST(FieldMapper, NamesTheSideAnAnglePointsTo) {
    // Each side covers 45 degrees centred on its direction, and the lower limit belongs to it:
    // 22.5 is already top-right. Angles outside one turn are wrapped first, so -22.5 becomes
    // 337.5, which is right, and 720 becomes 0.
    const std::pair<double, const char*> cases[] = {
        {0, "right"},
        {22.4, "right"},
        {22.5, "top-right"},
        {67.5, "top"},
        {90, "top"},
        {112.5, "top-left"},
        {157.5, "left"},
        {180, "left"},
        {202.5, "bottom-left"},
        {247.5, "bottom"},
        {292.5, "bottom-right"},
        {337.4, "bottom-right"},
        {337.5, "right"},
        {-22.5, "right"},
        {-90, "bottom"},
        {-157.5, "bottom-left"},
        {-180, "left"},
        {720, "right"},
    };
    for (const auto& [angle, side] : cases) {
        EXPECT_EQ(FieldMapper::Side(angle), side) << angle;
    }
}

// The field shapes of frames, each from its own star list.
std::vector<FieldShape> Frames(int count, const FieldModel& model) {
    std::vector<FieldShape> shapes;
    for (int i = 0; i < count; ++i) {
        // Nothing here is random, so all the shapes of one call are equal and a pattern repeats in
        // every frame.
        const auto shape = FieldMapper::ShapeOf(FieldStars(model), model.Width, model.Height, model.Cols);
        EXPECT_TRUE(shape.has_value());
        shapes.push_back(*shape);
    }
    return shapes;
}

TEST(FieldMapper, CombinesTheFramesOfTheCommonestGrid) {
    FieldModel landscape = Sized([](double u, double, std::size_t) { return 3 * (1 + 0.075 * u); });
    FieldModel portrait = landscape;
    portrait.Width = 4000;
    portrait.Height = 6000;
    // 6 columns on a 4000 x 6000 frame give 6 x 6000 / 4000 = 9 rows, so the star lattice matches
    // the map grid.
    portrait.Rows = 9;

    auto shapes = Frames(4, landscape);
    const auto others = Frames(3, portrait);
    // The portrait shapes go in after the first landscape one, so the commonest grid has to be
    // counted over the whole list and not taken from a run of neighbours.
    shapes.insert(shapes.begin() + 1, others.begin(), others.end());
    // Seven frames are more than the 5 required, but the minimum applies to the frames of the
    // chosen grid, and that has 4.
    EXPECT_EQ(FieldMapper::Combine(shapes, 2.8, 1.5, 5), std::nullopt); // 4 of 6 x 4, 3 of 6 x 9

    const auto more = Frames(2, landscape);
    shapes.insert(shapes.end(), more.begin(), more.end());
    const auto optics = FieldMapper::Combine(shapes, 2.8, 1.5, 5);
    ASSERT_TRUE(optics.has_value());
    // The three portrait frames are left out of the count as well as of the map.
    EXPECT_EQ(optics->Frames, 6);
    EXPECT_EQ(optics->Map.Cols, 6);
    EXPECT_EQ(optics->Map.Rows, 4);
    EXPECT_EQ(optics->Map.MedianFwhm, 2.8);
    EXPECT_EQ(optics->Map.PixelScale, 1.5);
    // Combine leaves the wording empty; the result is carried by the numbers and the confirmed
    // flags.
    EXPECT_EQ(optics->Map.Text, "");
    EXPECT_FALSE(optics->Map.Plain);
    // Stored sizes are ratios, turned back into pixels with the median passed in: the left
    // column's 0.925 becomes 2.8 x 0.925 = 2.59.
    EXPECT_NEAR(optics->Map.Values[0], 2.8 * shapes[0].Fwhm[0], 1e-12);
    // The tolerance allows for the three decimals to which the stored ratios are rounded.
    EXPECT_NEAR(optics->Tilt, 0.15, 0.002);
    EXPECT_NEAR(optics->TiltAngle, 0, 0.5);
    EXPECT_TRUE(optics->TiltConfirmed);
    EXPECT_FALSE(optics->CurvatureConfirmed);
    EXPECT_FALSE(optics->CornersConfirmed);
    EXPECT_EQ(FieldMapper::Combine(shapes, 0, 1.5, 5), std::nullopt);
    // With no shapes there is no commonest grid, so even a minimum of 0 frames gives nothing.
    EXPECT_EQ(FieldMapper::Combine({}, 2.8, 1.5, 0), std::nullopt);
}

TEST(FieldMapper, ConfirmsCurvatureOverFrames) {
    const auto shapes =
        Frames(6, Sized([](double u, double v, std::size_t) { return 3 * (1 + 0.15 * (u * u + v * v)); }));
    const auto optics = FieldMapper::Combine(shapes, 3.5, std::nullopt, 5);
    ASSERT_TRUE(optics.has_value());
    EXPECT_TRUE(optics->CurvatureConfirmed);
    EXPECT_FALSE(optics->TiltConfirmed);
    EXPECT_FALSE(optics->Map.Plain);
    // The same model gives about 0.258 for a single frame in the Curvature case above.
    EXPECT_GT(optics->Edges, 0.2);
}

TEST(FieldMapper, FindsStretchedCornersAlongAndAcrossTheRadius) {
    struct StretchCase {
        const char* Name;
        bool Radial;
        bool CornersOnly;
        double Ellipticity;
        // The expected sign of CornerStretch: positive along the radius, negative across it, 0 for
        // round stars.
        int Sign;
        bool Confirmed;
    };
    for (const auto& c :
         {StretchCase{"radial", true, false, 0.1, 1, true}, StretchCase{"tangential", false, false, 0.1, -1, true},
          StretchCase{"radial corners only", true, true, 0.15, 1, true},
          StretchCase{"tangential corners only", false, true, 0.15, -1, true},
          StretchCase{"round", true, false, 0, 0, false}}) {
        FieldModel model;
        model.Shape = Stretched(model.Width, model.Height, c.Ellipticity, c.Radial, c.CornersOnly);
        const auto optics = FieldMapper::Combine(Frames(6, model), 3, std::nullopt, 5);
        ASSERT_TRUE(optics.has_value()) << c.Name;
        // Reduces the stretch to 1, 0 or -1, so that the direction is tested without fixing the
        // amount.
        EXPECT_EQ((optics->CornerStretch > 0) - (optics->CornerStretch < 0), c.Sign)
            << c.Name << ": " << optics->CornerStretch;
        EXPECT_EQ(optics->CornersConfirmed, c.Confirmed) << c.Name;
        EXPECT_EQ(optics->CentreEllipticity, 0) << c.Name;
        // Plain speaks of star sizes alone. They are an even 3 px here, so the map stays plain
        // even where stretched corners are confirmed.
        EXPECT_TRUE(optics->Map.Plain) << c.Name;
    }
}

TEST(FieldMapper, CombinesOnlyStoredShapesThatFit) {
    FieldModel tilted = Sized([](double u, double, std::size_t) { return 3 * (1 + 0.075 * u); });
    tilted.Shape = Stretched(tilted.Width, tilted.Height, 0.1, true);
    auto shapes = Frames(3, tilted);

    // Shapes with a map of another length count among the frames without giving values: with 3 of 6 every cell
    // still has a value (half of the shapes), with 3 of 7 none has.
    FieldShape damaged = shapes[0];
    // The record still claims 6 x 4 cells, so its 10 values cannot be matched to places on the
    // map.
    damaged.Fwhm.resize(10);
    // Shapes without region counts give no region shape: their tangential stretch is not seen.
    tilted.Shape = Stretched(tilted.Width, tilted.Height, 0.3, false);
    // If these were used, their 0.3 across the radius would outweigh the 0.1 along it of the three
    // good shapes and turn the stretch negative.
    auto uncounted = Frames(3, tilted);
    for (auto& shape : uncounted) {
        shape.Count.clear();
        // The shortened map also keeps their sizes out, so the cell values below come from the
        // three good shapes.
        shape.Fwhm.resize(3);
    }
    shapes.insert(shapes.end(), uncounted.begin(), uncounted.end());
    const auto optics = FieldMapper::Combine(shapes, 3, std::nullopt, 5);
    ASSERT_TRUE(optics.has_value());
    // A positive sign shows that the good shapes alone decided the stretch.
    EXPECT_GT(optics->CornerStretch, 0);
    EXPECT_NEAR(optics->Map.Values[0], 3 * shapes[0].Fwhm[0], 1e-12);

    shapes.push_back(damaged);
    EXPECT_EQ(FieldMapper::Combine(shapes, 3, std::nullopt, 5), std::nullopt);

    // Sizes a stored record cannot hold for a map of this program give nothing, without harm.
    std::vector<FieldShape> corrupt(6, FieldShape{.Cols = -3, .Rows = 4});
    EXPECT_EQ(FieldMapper::Combine(corrupt, 3, std::nullopt, 5), std::nullopt);
    // The product of these sizes is 2^40, too large for a 32-bit int and for a map in memory, so
    // the sizes have to be refused before they are multiplied as int or used to allocate.
    corrupt.assign(6, FieldShape{.Cols = 1 << 20, .Rows = 1 << 20});
    EXPECT_EQ(FieldMapper::Combine(corrupt, 3, std::nullopt, 5), std::nullopt);
}

// Second moments about its centre of a display picture's bright pixels (the stacked star's core, without the lifted
// sky around it): (along the rows, along the columns).
std::pair<double, double> Spread(const PreviewImage& picture) {
    double sum = 0;
    double xx = 0;
    double yy = 0;
    // One centre serves both axes because the stacked pictures are square; for 34 pixels it is
    // 16.5, between the two middle ones.
    const double c = (picture.Width - 1) / 2.0;
    for (int row = 0; row < picture.Height; ++row) {
        for (int column = 0; column < picture.Width; ++column) {
            // A pixel takes four bytes, and the first is read as its grey value.
            const double grey =
                picture.Pixels[(static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.Width) +
                                static_cast<std::size_t>(column)) *
                               4];
            if (grey < 128) {
                continue;
            }
            sum += grey;
            xx += grey * (column - c) * (column - c);
            yy += grey * (row - c) * (row - c);
        }
    }
    // Dividing by the summed grey makes the moments independent of brightness. The picture must
    // have at least one pixel of 128 or more, or this is 0 / 0.
    return {xx / sum, yy / sum};
}

TEST(FieldMapper, StacksTheStarOfEachNinth) {
    // A drawn 300 x 300 frame: stars in the top-left ninth (large y) are twice as long along the rows, those of the
    // bottom-right ninth long along the columns, the centre's round; the bottom-left ninth has no stars.
    testing::SyntheticFrameSettings settings{.Width = 300, .Height = 300, .ReadNoise = 2};
    std::vector<Star> stars;
    for (int gx = 0; gx < 6; ++gx) {
        for (int gy = 0; gy < 6; ++gy) {
            // Stars stand 50 px apart from 25 to 275, which puts two by two of them, 4 in all, in
            // each 100 px ninth.
            const double x = 25 + 50 * gx;
            const double y = 25 + 50 * gy;
            const int column = gx / 2;
            const int row = 2 - gy / 2; // map row 0 is the top: the largest y
            // This is region 2 x 3 + 0 = 6, left empty to see what a ninth without stars returns.
            if (row == 2 && column == 0) {
                continue;
            }
            const double elongation = row == 0 && column == 0 ? 2.0 : row == 2 && column == 2 ? 2.0 : 1.0;
            const double angle = row == 2 && column == 2 ? 90 : 0;
            // Gives each ninth its own size, from 5 px in region 0 to 6.6 px in region 8, so a
            // median that landed in the wrong region would show.
            const double fwhm = 5 + 0.2 * (row * 3 + column);
            settings.Stars.push_back(
                {.X = x, .Y = y, .Flux = 40000, .Fwhm = fwhm, .Elongation = elongation, .AngleDeg = angle});
            // Ellipticity is taken from the squared axis ratio: a star twice as long as wide has q
            // = 4 and ellipticity 3 / 5 = 0.6.
            const double q = elongation * elongation;
            stars.push_back(
                Star{.X = x, .Y = y, .Flux = 40000, .WEllip = (q - 1) / (q + 1), .WAngle = angle, .WFwhm = fwhm});
        }
    }
    const auto frame = testing::MakeSyntheticFrame(settings);
    // The list was written by hand with the drawn values, so the medians can be checked exactly,
    // while the pictures come from the noisy pixels and are compared loosely.
    const auto profiles = FieldMapper::Regions(frame.Image, stars, 8, 2);
    ASSERT_EQ(profiles.size(), 9U);
    for (std::size_t region = 0; region < 9; ++region) {
        SCOPED_TRACE(region);
        // An empty ninth keeps its place in the list, with NaN medians and a picture one pixel
        // wide, so the region numbers of the others do not shift.
        if (region == 6) {
            EXPECT_EQ(profiles[region].Count, 0);
            EXPECT_TRUE(std::isnan(profiles[region].MedianFwhm));
            EXPECT_TRUE(std::isnan(profiles[region].MedianEllip));
            EXPECT_EQ(profiles[region].Picture.Width, 1);
            continue;
        }
        EXPECT_EQ(profiles[region].Count, 4);
        EXPECT_NEAR(profiles[region].MedianFwhm, 5 + 0.2 * static_cast<double>(region), 1e-12);
        EXPECT_EQ(profiles[region].Picture.Width, 34);
        EXPECT_EQ(profiles[region].Picture.Height, 34);
    }
    const auto [topLeftX, topLeftY] = Spread(profiles[0].Picture);
    const auto [centreX, centreY] = Spread(profiles[4].Picture);
    const auto [bottomRightX, bottomRightY] = Spread(profiles[8].Picture);
    // Second moments grow with the square of the length, so a star twice as long as wide exceeds
    // the factor 1.5 with room for noise and the brightness cut.
    EXPECT_GT(topLeftX, 1.5 * topLeftY);
    EXPECT_GT(bottomRightY, 1.5 * bottomRightX);
    EXPECT_NEAR(centreX / centreY, 1, 0.15);
    // 100% longer than wide is the axis ratio of 2 drawn in this ninth, and converts back to the
    // listed ellipticity of 0.6.
    EXPECT_NEAR(profiles[0].MedianEllip, Elongation::Ellipticity(100), 1e-12);
}

} // namespace
} // namespace halvorn
