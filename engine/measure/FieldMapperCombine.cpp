/*
 * Turns the stored field shapes of many frames into one reading of the optics. Combine keeps the
 * largest group of equal grid size, reduces it to one median map for Fit and one mean ellipticity
 * per region, then repeats both steps on the two halves of that group. A finding is confirmed only
 * when the whole group reaches its level and both halves show it in the same sense. The fitted
 * numbers are returned whether or not they are confirmed. Groups hold pointers into the caller's
 * shapes, so they serve only while Combine runs.
 */
#include "measure/FieldMapper.h"

#include "measure/Stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

// The optics of many frames from their stored field shapes.
namespace halvorn {

namespace {

constexpr int RegionCount = 9;
constexpr int CentreRegion = 4;
constexpr int MinOuterRegions = 6;
// Stored shapes come from files: a grid beyond this many cells is not a map this program made.
constexpr std::int64_t MaxCells = 1 << 20;

constexpr double TiltLevel = 0.1;
constexpr double EdgesLevel = 0.1;
constexpr double StretchLevel = 0.04;
constexpr double StretchOverCentre = 0.02;
// Each half of the frames must show a finding at this share of its level.
constexpr double HalfShare = 0.7;
constexpr double SameDirectionDeg = 45;

using Group = std::vector<const FieldShape*>;

// Angle between two directions, 0 to 180 degrees, across the wrap at 360: for 170 and -170, 340 +
// 540 = 880 leaves 160, and 160 - 180 gives 20. Adding 540 keeps the outer remainder from being
// negative.
double Gap(double a, double b) {
    return std::abs(std::fmod(std::fmod(a - b, 360.0) + 540.0, 360.0) - 180.0);
}

int Sign(double x) {
    return (x > 0) - (x < 0);
}

// Per cell, the median of the shapes' values above 0; NaN when fewer than half of the shapes give one. Shapes whose
// map has another number of cells count among the shapes without giving values.
std::vector<double> Cells(const Group& shapes, int cols, int rows) {
    const auto count = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
    std::vector<double> cells(count, std::nan(""));
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<double> values;
        for (const FieldShape* shape : shapes) {
            if (shape->Fwhm.size() == count && shape->Fwhm[k] > 0) {
                values.push_back(shape->Fwhm[k]);
            }
        }
        // Of 5 shapes 3 must give a value, of 4 shapes 2. The empty test matters for a group
        // without shapes, where 0 >= 0 would pass and ask for the median of nothing.
        if (!values.empty() && 2 * values.size() >= shapes.size()) {
            cells[k] = Stats::Median(std::span<double>(values));
        }
    }
    return cells;
}

struct RegionShapes {
    std::array<double, RegionCount> E1{};
    std::array<double, RegionCount> E2{};
    std::array<double, RegionCount> Count{};
};

// The count-weighted mean ellipticity of each region over the shapes that hold all nine regions.
RegionShapes RegionMeans(const Group& shapes) {
    RegionShapes regions;
    for (const FieldShape* shape : shapes) {
        if (shape->Count.size() != RegionCount || shape->E1.size() != RegionCount || shape->E2.size() != RegionCount) {
            continue;
        }
        for (std::size_t k = 0; k < RegionCount; ++k) {
            if (shape->Count[k] > 0) {
                // Weighting by star count makes this a mean over stars, not frames: 0.10 from 30
                // stars and 0.02 from 10 give 3.2 / 40 = 0.08.
                regions.E1[k] += shape->E1[k] * shape->Count[k];
                regions.E2[k] += shape->E2[k] * shape->Count[k];
                regions.Count[k] += shape->Count[k];
            }
        }
    }
    for (std::size_t k = 0; k < RegionCount; ++k) {
        // A region without stars gets 0, the same as perfectly round stars; Count tells the two
        // apart, and Radial relies on it.
        regions.E1[k] = regions.Count[k] > 0 ? regions.E1[k] / regions.Count[k] : 0;
        regions.E2[k] = regions.Count[k] > 0 ? regions.E2[k] / regions.Count[k] : 0;
    }
    return regions;
}

// The mean radial component of the outer regions' ellipticity: positive when corner stars point at the centre.
// 0 when fewer than six outer regions have stars.
double Radial(const RegionShapes& regions, int cols, int rows) {
    double sum = 0;
    int counted = 0;
    for (int k = 0; k < RegionCount; ++k) {
        const auto index = static_cast<std::size_t>(k);
        if (k == CentreRegion || !(regions.Count[index] > 0)) {
            continue;
        }
        const int row = k / 3;
        const int column = k % 3;
        // Row 0 is the top, so 1 - row points up. The grid's proportions scale the direction:
        // region 0 of a 24 x 16 grid lies at atan2(16, -24), about 146 degrees.
        const double beta = std::atan2(static_cast<double>(1 - row) * rows, static_cast<double>(column - 1) * cols);
        // Equals e cos 2(theta - beta): +e for stars along the radius, -e across it, 0 at 45
        // degrees to it.
        sum += regions.E1[index] * std::cos(2 * beta) + regions.E2[index] * std::sin(2 * beta);
        ++counted;
    }
    return counted < MinOuterRegions ? 0 : sum / counted;
}

// Taking every other frame spreads a slow change over the sequence across both halves.
Group HalfOf(const Group& group, bool first) {
    Group half;
    for (std::size_t i = first ? 0 : 1; i < group.size(); i += 2) {
        half.push_back(group[i]);
    }
    return half;
}

} // namespace

std::optional<FieldOptics> FieldMapper::Combine(std::span<const FieldShape> shapes, double medianFwhm,
                                                std::optional<double> pixelScale, int minFrames) {
    std::vector<Group> groups;
    for (const auto& shape : shapes) {
        auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.front()->Cols == shape.Cols && g.front()->Rows == shape.Rows;
        });
        if (same == groups.end()) {
            groups.push_back({&shape});
        } else {
            same->push_back(&shape);
        }
    }
    const Group* group = nullptr;
    for (const auto& candidate : groups) {
        if (group == nullptr || candidate.size() > group->size()) {
            group = &candidate;
        }
    }
    // The max keeps a negative minFrames from turning into a huge unsigned number. The negated
    // comparison also refuses a NaN median.
    if (group == nullptr || group->size() < static_cast<std::size_t>(std::max(minFrames, 0)) || !(medianFwhm > 0)) {
        return std::nullopt;
    }
    const int cols = group->front()->Cols;
    const int rows = group->front()->Rows;
    // Widened to 64 bits before multiplying, so large stored sizes cannot overflow int; this must
    // come before Cells allocates.
    if (cols < 1 || rows < 1 || static_cast<std::int64_t>(cols) * rows > MaxCells) {
        return std::nullopt;
    }

    const auto cells = Cells(*group, cols, rows);
    // The cells are already fractions of each frame's median, so the fit's median is 1.
    const auto shape = Fit(cells, cols, rows, 1);
    if (!shape) {
        return std::nullopt;
    }
    const Group first = HalfOf(*group, true);
    const Group second = HalfOf(*group, false);
    const auto firstShape = Fit(Cells(first, cols, rows), cols, rows, 1);
    const auto secondShape = Fit(Cells(second, cols, rows), cols, rows, 1);
    const bool halves = firstShape && secondShape;

    const auto tiltHolds = [&](const Shape& half) {
        return half.Tilt >= HalfShare * TiltLevel && Gap(half.Angle, shape->Angle) <= SameDirectionDeg;
    };
    // The halves test must stay ahead of the dereferences, since either half's fit may have
    // failed. A tilt of 0.1 needs at least 0.07 in each half.
    const bool tilt = shape->Tilt >= TiltLevel && halves && tiltHolds(*firstShape) && tiltHolds(*secondShape);
    const auto edgesHold = [&](const Shape& half) {
        return Sign(half.Edges) == Sign(shape->Edges) && std::abs(half.Edges) >= HalfShare * EdgesLevel;
    };
    const bool curvature = std::abs(shape->Edges) >= EdgesLevel && shape->Round && halves && edgesHold(*firstShape) &&
                           edgesHold(*secondShape);

    const RegionShapes regions = RegionMeans(*group);
    const double stretch = Radial(regions, cols, rows);
    const double centre = std::hypot(regions.E1[CentreRegion], regions.E2[CentreRegion]);
    const auto stretchHolds = [&](double half) {
        return Sign(half) == Sign(stretch) && std::abs(half) >= HalfShare * StretchLevel;
    };
    // With a centre ellipticity of 0.03 the corners need 0.05, not just 0.04, so elongation shared
    // by the whole field does not pass as a corner finding.
    const bool corners = std::abs(stretch) >= StretchLevel && std::abs(stretch) >= centre + StretchOverCentre &&
                         stretchHolds(Radial(RegionMeans(first), cols, rows)) &&
                         stretchHolds(Radial(RegionMeans(second), cols, rows));

    std::vector<double> absolute;
    absolute.reserve(cells.size());
    for (const double cell : cells) {
        // Back to pixels; cells without a value stay NaN.
        absolute.push_back(cell * medianFwhm);
    }
    return FieldOptics{
        .Map = {.Values = std::move(absolute),
                .Text = "",
                .MedianFwhm = medianFwhm,
                .Cols = cols,
                .Rows = rows,
                .Plain = !tilt && !curvature,
                .PixelScale = pixelScale},
        .E1 = std::vector<double>(regions.E1.begin(), regions.E1.end()),
        .E2 = std::vector<double>(regions.E2.begin(), regions.E2.end()),
        .Tilt = shape->Tilt,
        .TiltAngle = shape->Angle,
        .Edges = shape->Edges,
        .CornerStretch = stretch,
        .CentreEllipticity = centre,
        .Frames = static_cast<int>(group->size()),
        .TiltConfirmed = tilt,
        .CurvatureConfirmed = curvature,
        .CornersConfirmed = corners,
    };
}

} // namespace halvorn
