/*
 * Turns a list of stars into a coarse map of how their size and shape vary over the frame, and
 * into a sentence naming a likely cause. Measured filters the stars first; ShapeOf, Map and
 * Regions then sort them into a grid of cells, nine fixed regions or both, through the same
 * binning helpers. Map fits the whole list and two interleaved halves of it, and Describe names
 * tilt or curvature only when both halves confirm it.
 */
#include "measure/FieldMapper.h"

#include "common/AsciiCase.h"
#include "common/NumberCulture.h"
#include "measure/Rounding.h"
#include "measure/StarProfile.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr int MinCellStars = 3;
constexpr int MinRows = 2;
// A guard against pictures hundreds of times taller than wide, which would ask for a grid of millions of rows.
constexpr int MaxRows = 4096;
constexpr int MaxCols = 1024;
constexpr int RegionSide = 3;
constexpr int RegionCount = RegionSide * RegionSide;
constexpr int FwhmDecimals = 3;
constexpr int EllipticityDecimals = 4;
constexpr int RegionStackStars = 80;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;

// A diagnosis names a side or the corners only from this size change on; half samples confirm from lower values.
constexpr double FindingLevel = 0.12;
constexpr double HalfTiltLevel = 0.1;
constexpr double HalfEdgesLevel = 0.08;
constexpr double SameDirectionDeg = 45;
constexpr double Percent = 100;

void CheckCols(int cols) {
    if (cols < 1 || cols > MaxCols) {
        throw std::invalid_argument(fmt::format("A field map needs 1 to {} columns, not {}", MaxCols, cols));
    }
}

// rows = max(2, round(cols x height / width)), halves to even.
int GridRows(int cols, int width, int height) {
    // Twelve columns on a 6000 x 4000 frame give 8 rows; on 6000 x 500 the quotient 1 is raised to
    // 2. Clamping while still a double keeps the cast to int in range.
    const double rows = std::nearbyint(static_cast<double>(cols) * height / width);
    return static_cast<int>(std::clamp(rows, static_cast<double>(MinRows), static_cast<double>(MaxRows)));
}

// floor(t) held to 0 ... count - 1 (NaN gives 0).
int Bin(double t, int count) {
    // Written negated so that NaN lands here too: casting it to int below would be undefined. The
    // next test does the same for values too large for an int.
    if (!(t >= 0)) {
        return 0;
    }
    return t >= count ? count - 1 : static_cast<int>(t);
}

int ColumnOf(const Star& star, int width, int cols) {
    return Bin(star.X / width * cols, cols);
}

int RowOf(const Star& star, int height, int rows) {
    // Rows count from the high-Y edge: with height 100 and 3 rows, Y = 99 gives row 0, and Y = 0
    // gives 2.97, so row 2.
    return Bin((height - 1 - star.Y) / height * rows, rows);
}

std::size_t RegionOf(const Star& star, int width, int height) {
    return static_cast<std::size_t>(RowOf(star, height, RegionSide) * RegionSide + ColumnOf(star, width, RegionSide));
}

double MedianWFwhm(std::span<const Star> stars) {
    std::vector<double> sizes;
    sizes.reserve(stars.size());
    for (const auto& star : stars) {
        sizes.push_back(star.WFwhm);
    }
    return Stats::Median(std::move(sizes));
}

// The angular gap between two directions, degrees in 0 ... 180.
double Gap(double a, double b) {
    // The inner fmod leaves a value above -360, so adding 540 makes it positive before the second
    // one. For 350 and 10: 340, then 880 mod 360 = 160, minus 180 is -20, a gap of 20.
    return std::abs(std::fmod(std::fmod(a - b, 360.0) + 540.0, 360.0) - 180.0);
}

std::string WholePercent(double fraction) {
    return NumberCulture::Invariant().Format(std::nearbyint(fraction * Percent), "0");
}

// The stars at even (first = true) or odd positions of a list.
std::vector<Star> HalfOf(std::span<const Star> stars, bool first) {
    std::vector<Star> half;
    // Alternate picks keep a list sorted by brightness or position from putting unlike stars in
    // the two halves.
    for (std::size_t i = first ? 0 : 1; i < stars.size(); i += 2) {
        half.push_back(stars[i]);
    }
    return half;
}

} // namespace

std::string FieldMapper::Shape::ToString() const {
    return fmt::format("Shape(Tilt={} Edges={} Angle={} Round={})", Tilt, Edges, Angle, Round);
}

std::string FieldMapper::Diagnosis::ToString() const {
    return fmt::format("Diagnosis(Plain={} Text=\"{}\")", Plain, Text);
}

std::vector<Star> FieldMapper::Measured(std::span<const Star> stars) {
    std::vector<Star> measured;
    for (const auto& star : stars) {
        // A NaN WFwhm already fails the > 0 test; WEllip needs its own. Input order is kept, and
        // with it the split HalfOf makes.
        if (!star.Saturated && star.WFwhm > 0 && !std::isnan(star.WEllip)) {
            measured.push_back(star);
        }
    }
    return measured;
}

std::vector<double> FieldMapper::CellValues(std::span<const Star> stars, int width, int height, int cols, int rows) {
    std::vector<std::vector<double>> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    for (const auto& star : stars) {
        const auto cell = static_cast<std::size_t>(RowOf(star, height, rows)) * static_cast<std::size_t>(cols) +
                          static_cast<std::size_t>(ColumnOf(star, width, cols));
        cells[cell].push_back(star.WFwhm);
    }
    // NaN marks a cell with fewer than MinCellStars stars; ShapeOf turns it into 0, while Map
    // passes it on in Values.
    std::vector<double> values(cells.size(), std::nan(""));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].size() >= static_cast<std::size_t>(MinCellStars)) {
            values[i] = Stats::Median(std::span<double>(cells[i]));
        }
    }
    return values;
}

std::optional<FieldShape> FieldMapper::ShapeOf(std::span<const Star> stars, int width, int height, int cols) {
    CheckCols(cols);
    const auto measured = Measured(stars);
    if (measured.size() < static_cast<std::size_t>(MinStars) || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const double median = MedianWFwhm(measured);
    if (!(median > 0)) {
        return std::nullopt;
    }
    const int rows = GridRows(cols, width, height);
    FieldShape shape{.Cols = cols, .Rows = rows};
    for (const double cell : CellValues(measured, width, height, cols, rows)) {
        // Sizes are relative to the frame's median: a cell of 3.3 under a median of 3.0 is stored
        // as 1.1. A cell with too few stars is stored as 0.
        shape.Fwhm.push_back(std::isnan(cell) ? 0 : RoundDecimals(cell / median, FwhmDecimals));
    }

    std::array<double, RegionCount> e1{};
    std::array<double, RegionCount> e2{};
    std::array<int, RegionCount> count{};
    for (const auto& star : measured) {
        const std::size_t region = RegionOf(star, width, height);
        // An elongation at 0 and at 180 degrees is the same, so angles are doubled before
        // averaging. Two stars of ellipticity 0.2 at 0 and 90 degrees then give +0.2 and -0.2 in
        // e1 and cancel, while 0 and 180 add up.
        const double twoTheta = 2 * star.WAngle / DegreesPerRadian;
        e1[region] += star.WEllip * std::cos(twoTheta);
        e2[region] += star.WEllip * std::sin(twoTheta);
        ++count[region];
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(RegionCount); ++i) {
        // A region with no stars gets 0 instead of 0 / 0; its Count of 0 tells it from one whose
        // stars average out as round.
        shape.E1.push_back(count[i] > 0 ? RoundDecimals(e1[i] / count[i], EllipticityDecimals) : 0);
        shape.E2.push_back(count[i] > 0 ? RoundDecimals(e2[i] / count[i], EllipticityDecimals) : 0);
        shape.Count.push_back(count[i]);
    }
    return shape;
}

std::optional<FwhmMap> FieldMapper::Map(std::span<const Star> stars, int width, int height,
                                        std::optional<double> pixelScale, int cols) {
    CheckCols(cols);
    const auto measured = Measured(stars);
    if (measured.size() < static_cast<std::size_t>(MinStars) || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const int rows = GridRows(cols, width, height);
    auto cells = CellValues(measured, width, height, cols, rows);
    const double median = MedianWFwhm(measured);
    // Both halves are fitted with the whole list's median, so their sizes share the full fit's
    // scale. Each half must fill a cell with MinCellStars by itself, so it may lose cells that the
    // full map has.
    const auto halfShape = [&](bool first) {
        return Fit(CellValues(HalfOf(measured, first), width, height, cols, rows), cols, rows, median);
    };
    const auto diagnosis = Describe(Fit(cells, cols, rows, median), halfShape(true), halfShape(false));
    return FwhmMap{.Values = std::move(cells),
                   .Text = diagnosis.Text,
                   .MedianFwhm = median,
                   .Cols = cols,
                   .Rows = rows,
                   .Plain = diagnosis.Plain,
                   .PixelScale = pixelScale};
}

FieldMapper::Diagnosis FieldMapper::Describe(const std::optional<Shape>& shape, const std::optional<Shape>& firstHalf,
                                             const std::optional<Shape>& secondHalf) {
    if (!shape) {
        return {.Text = "Too few stars across the field to map.", .Plain = true};
    }
    const bool halves = firstHalf && secondHalf;
    // Size alone does not confirm a tilt: when the whole field points to 90 degrees, a half of
    // 0.11 towards 130 agrees, but one towards 140 does not.
    const auto tiltHolds = [&](const Shape& half) {
        return half.Tilt >= HalfTiltLevel && Gap(half.Angle, shape->Angle) <= SameDirectionDeg;
    };
    const bool tilt = halves && tiltHolds(*firstHalf) && tiltHolds(*secondHalf);
    // Edges carries no direction to compare, so the whole fit must be Round instead, and both
    // halves must reach HalfEdgesLevel.
    const bool curvature =
        shape->Round && halves && firstHalf->Edges >= HalfEdgesLevel && secondHalf->Edges >= HalfEdgesLevel;

    std::vector<std::string> findings;
    if (curvature && shape->Edges >= FindingLevel) {
        findings.push_back("the corners' stars are about " + WholePercent(shape->Edges) +
                           "% larger than the centre's - field curvature, or the corrector's spacing (backfocus) "
                           "is off");
    }
    if (tilt && shape->Tilt >= FindingLevel) {
        findings.push_back("stars on the " + std::string(Side(shape->Angle)) + " are about " +
                           WholePercent(shape->Tilt) +
                           "% larger than on the opposite side - sensor tilt, or focus shifting across the field");
    }
    if (!findings.empty()) {
        std::string text = fmt::format("{}", fmt::join(findings, "; "));
        text.front() = AsciiUpper(text.front());
        return {.Text = text + ".", .Plain = false};
    }
    const double largest = std::max(shape->Tilt, shape->Edges);
    // Reached when the change is large enough but a half was absent or disagreed, or the edges'
    // fit was not Round.
    if (largest >= FindingLevel) {
        return {.Text = "No clear pattern: star sizes vary across the field, but not in one direction - too few "
                        "stars to tell tilt from chance.",
                .Plain = true};
    }
    return {.Text = "Even across the field: no side or corner more than " + WholePercent(std::max(0.0, largest)) +
                    "% softer than the rest.",
            .Plain = true};
}

std::string_view FieldMapper::Side(double angleDeg) {
    static constexpr std::array<std::string_view, 8> Sides = {"right", "top-right",   "top",    "top-left",
                                                              "left",  "bottom-left", "bottom", "bottom-right"};
    constexpr double SectorDeg = 45;
    constexpr double HalfSectorDeg = 22.5;
    double a = std::fmod(angleDeg, 360.0);
    if (a < 0) {
        a += 360;
    }
    // The right side's sector straddles 0, from 337.5 round to 22.5, so it is taken out first;
    // otherwise 350 would reach index 8 and be held to 7, the bottom-right. The negated test sends
    // NaN here too.
    if (!(a >= HalfSectorDeg) || a >= 360 - HalfSectorDeg) {
        return Sides[0];
    }
    // Adding half a sector centres each name on its direction: 100 gives 122.5 / 45 = 2.7, so
    // index 2, the top.
    return Sides[static_cast<std::size_t>(std::min(7.0, std::floor((a + HalfSectorDeg) / SectorDeg)))];
}

std::vector<RegionProfile> FieldMapper::Regions(const FitsImage& picture, std::span<const Star> stars, int halfSize,
                                                int factor) {
    const auto measured = Measured(stars);
    std::array<std::vector<Star>, RegionCount> regions;
    for (const auto& star : measured) {
        regions[RegionOf(star, picture.Width, picture.Height)].push_back(star);
    }
    std::vector<RegionProfile> profiles;
    for (const auto& region : regions) {
        // Runs for regions without stars as well, so the result has nine entries in RegionOf's
        // order, row by row.
        auto stack = StarProfile::Stack(picture, region, halfSize, factor, RegionStackStars);
        std::vector<double> ellipticities;
        for (const auto& star : region) {
            ellipticities.push_back(star.WEllip);
        }
        const bool empty = region.empty();
        // The medians cover all the region's measured stars, while Count is the stack's own, so it
        // need not be the number behind them. A region without stars gets NaN medians.
        profiles.push_back({.Picture = std::move(stack.Picture),
                            .MedianEllip = empty ? std::nan("") : Stats::Median(std::move(ellipticities)),
                            .MedianFwhm = empty ? std::nan("") : MedianWFwhm(region),
                            .Count = stack.Count});
    }
    return profiles;
}

} // namespace halvorn
