/*
 * Builds everything drawn over a solved picture: object marks with outlines, named stars, grid,
 * constellations and compass. Build first checks that the solution is usable, then derives the
 * field's diagonal, and from it the magnitude limit, search radius and grid step that the helpers
 * share. Each helper projects sky positions through the same Wcs, and whatever fails to project is
 * dropped rather than reported. The result owns its data, so it can outlive the catalogue and the
 * list of detected stars.
 */
#include "catalog/SkyAnnotations.h"

#include "catalog/ConstellationCatalog.h"
#include "catalog/SkyCatalog.h"
#include "catalog/SkyGrid.h"
#include "common/NanOrder.h"
#include "sky/PlateSolution.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorn {

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;
constexpr double RadiansPerArcmin = RadiansPerDegree / 60;
// Applied after sorting by rank, so the cut drops the least important objects.
constexpr size_t MaxObjects = 40;
// Objects larger than this share of the shorter picture side are not marked when their centre is outside.
constexpr double LargeOutsideShare = 0.75;
// Objects smaller than this on the picture are never marked.
constexpr double SmallestMarkPx = 3;
// Without a magnitude, objects without a common name must span this share of the shorter field side.
constexpr double FaintSizeShare = 0.03;
constexpr int MinOutlinePoints = 32;
constexpr int MaxOutlinePoints = 2048;
// The compass probes this far (30 arcseconds) north and east of the centre.
constexpr double CompassStepRad = 0.0001454441043328608;
// Keeps the compass probe just short of the pole and its divisor above zero.
constexpr double PoleGuardRad = 1e-6;

// Only the length and first letter are tested: "M31" and "M110" pass, while longer designations
// starting with M, such as "Mel 25", are ruled out by their length.
bool IsMessier(const std::string& designation) {
    return designation.size() <= 4 && designation.starts_with('M');
}

// The number of outline points for an object this many pixels across: one per about four pixels of its
// circumference, 32 to 2048. A size that is not finite takes the bound it tends to, never an undefined conversion.
int OutlinePoints(double sizePx) {
    // An object 100 pixels across gets ceil(78.5) = 79 points.
    const double points = std::ceil(std::numbers::pi * sizePx * 0.25);
    // Written as a negated comparison so that NaN also takes this branch instead of reaching the
    // int conversion.
    if (!(points > MinOutlinePoints)) {
        return MinOutlinePoints;
    }
    return points >= MaxOutlinePoints ? MaxOutlinePoints : static_cast<int>(points);
}

// The object's ellipse, major axis along the position angle from north through east, projected point by point.
std::vector<PixelPoint> Outline(const Wcs& wcs, const DeepSkyObject& object, double majorArcmin, double minorArcmin,
                                double sizePx) {
    const int n = OutlinePoints(sizePx);
    // Without a known angle the major axis is drawn pointing north.
    const double theta = std::isnan(object.PositionAngleDeg) ? 0 : object.PositionAngleDeg * RadiansPerDegree;
    const double ra0 = object.RaDeg * RadiansPerDegree;
    const double dec0 = object.DecDeg * RadiansPerDegree;
    const double semiMajor = majorArcmin / 2 * RadiansPerArcmin;
    const double semiMinor = minorArcmin / 2 * RadiansPerArcmin;
    std::vector<PixelPoint> outline;
    outline.reserve(static_cast<size_t>(n) + 1);
    // Runs to n inclusive, so the last point falls back on the first and closes the curve. Points
    // that fail to project are left out, so the outline may hold fewer than n + 1 points or none.
    for (int k = 0; k <= n; ++k) {
        const double phi = 2 * std::numbers::pi * k / n;
        const double u = semiMajor * std::cos(phi);
        const double v = semiMinor * std::sin(phi);
        // Rotates the ellipse into offsets east (xi) and north (eta) on the plane touching the sky
        // at the object's centre. At an angle of 90 degrees a point on the major axis has xi = u
        // and eta near 0, so it lies due east.
        const double xi = u * std::sin(theta) + v * std::cos(theta);
        const double eta = u * std::cos(theta) - v * std::sin(theta);
        const SkyPoint sky = Wcs::TanDeproject(ra0, dec0, xi, eta);
        if (const auto pixel = wcs.SkyToPixel(sky.Ra, sky.Dec)) {
            outline.push_back(*pixel);
        }
    }
    return outline;
}

// Filters the catalogue from cheap tests to costly ones, outlining only the objects that pass them
// all, then ranks the survivors. It relies on Directions running parallel to Objects, index by
// index.
std::vector<DsoMark> ObjectMarks(const SkyCatalog& catalog, const Wcs& wcs, const PlateSolution& solution,
                                 const V3& centre, double searchRadiusRad, double magnitudeLimit) {
    const double width = solution.SensorWidth;
    const double height = solution.SensorHeight;
    const double shortArcmin = std::min(solution.FovWidthDeg, solution.FovHeightDeg) * 60;
    // The sky-circle test as a dot product: an angle above the radius is a cosine below its cosine.
    const double nearestCosine = searchRadiusRad >= std::numbers::pi ? -2 : std::cos(searchRadiusRad);
    std::vector<DsoMark> marks;
    const auto& objects = catalog.Objects();
    const auto& directions = catalog.Directions();
    for (size_t i = 0; i < objects.size(); ++i) {
        const DeepSkyObject& object = objects[i];
        // Objects without a position are dropped, and the dot product spares a projection for
        // everything outside the search circle. With a radius of half a turn or more the limit is
        // -2, which no two unit vectors fall below, so nothing is rejected.
        if (std::isnan(object.RaDeg) || std::isnan(object.DecDeg) || V3::Dot(centre, directions[i]) < nearestCosine) {
            continue;
        }
        const double ra = object.RaDeg * RadiansPerDegree;
        const double dec = object.DecDeg * RadiansPerDegree;
        const auto pixel = wcs.SkyToPixel(ra, dec);
        if (!pixel) {
            continue;
        }
        const double major = std::isnan(object.MajorArcmin) ? 1 : object.MajorArcmin;
        const double minor = std::isnan(object.MinorArcmin) ? major : object.MinorArcmin;
        const double size = major * 60 / solution.PixelScaleArcsec;
        const double half = size / 2;
        // The margin of half the object's size keeps objects that are centred outside the picture
        // but reach into it.
        if (pixel->X < -half || pixel->X > width + half || pixel->Y < -half || pixel->Y > height + half) {
            continue;
        }
        const bool centreInside = pixel->X >= 0 && pixel->X < width && pixel->Y >= 0 && pixel->Y < height;
        if (!centreInside && size > LargeOutsideShare * std::min(width, height)) {
            continue;
        }
        const bool messier = IsMessier(object.Designation);
        const bool named = object.CommonName && !object.CommonName->empty();
        // Messier and named objects skip this test. Others must be no fainter than the limit or,
        // lacking a magnitude, large enough: in a field 60 arcminutes on its short side, at least
        // 1.8.
        if (!messier && !named &&
            (object.Magnitude ? *object.Magnitude > magnitudeLimit : major < FaintSizeShare * shortArcmin)) {
            continue;
        }
        if (size < SmallestMarkPx) {
            continue;
        }
        // Being a Messier object weighs most, then size relative to the field, then a common name
        // and brightness. A named Messier object of 12 arcminutes in a 120 arcminute field scores
        // 3 + 1.5 + 1 = 5.5, and magnitude 9 adds 0.9.
        double rank = (messier ? 3 : 0) + (named ? 1.5 : 0) + std::clamp(std::log10(major / shortArcmin) + 2, 0.0, 2.0);
        if (object.Magnitude) {
            rank += std::clamp((15 - *object.Magnitude) * 0.15, 0.0, 1.5);
        }
        marks.push_back({.Label = named ? object.Designation + " " + *object.CommonName : object.Designation,
                         .Detail = object.Type,
                         .X = pixel->X,
                         .Y = pixel->Y,
                         .SizePx = size,
                         .Outline = Outline(wcs, object, major, minor, size),
                         .Rank = rank,
                         .Magnitude = object.Magnitude,
                         .MajorArcmin = major,
                         .CommonName = named ? object.CommonName : std::nullopt});
    }
    // The swapped arguments put the highest rank first, and the stable sort leaves equal ranks in
    // catalogue order, so the same input gives the same 40 marks.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const DsoMark& a, const DsoMark& b) { return NanOrder::Less(b.Rank, a.Rank); });
    if (marks.size() > MaxObjects) {
        marks.resize(MaxObjects);
    }
    return marks;
}

std::vector<StarMark> StarMarks(const SkyCatalog& catalog, const Wcs& wcs, int width, int height, double limit) {
    std::vector<StarMark> marks;
    for (const auto& star : catalog.NamedStars()) {
        // A star whose magnitude is NaN passes, since comparing with NaN is false.
        if (star.Magnitude > limit) {
            continue;
        }
        const auto pixel = wcs.SkyToPixel(star.RaDeg * RadiansPerDegree, star.DecDeg * RadiansPerDegree);
        if (pixel && pixel->X >= 0 && pixel->X < width && pixel->Y >= 0 && pixel->Y < height) {
            marks.push_back({.Name = star.Name, .X = pixel->X, .Y = pixel->Y, .Magnitude = star.Magnitude});
        }
    }
    return marks;
}

// Finds the directions of north and east by projecting two points close to the centre, so rotation
// and mirroring of the picture are both taken into account.
CompassVectors CompassAt(const Wcs& wcs, int width, int height) {
    // Pixel centres lie at whole numbers, so a picture 101 pixels wide has its centre at 50.
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    const SkyPoint centre = wcs.PixelToSky(cx, cy);
    const auto north =
        wcs.SkyToPixel(centre.Ra, std::min(centre.Dec + CompassStepRad, std::numbers::pi / 2 - PoleGuardRad));
    // Circles of declination shrink towards the poles, so the step in right ascension grows to
    // cover the same arc: at 60 degrees it is doubled.
    const auto east =
        wcs.SkyToPixel(centre.Ra + CompassStepRad / std::max(PoleGuardRad, std::cos(centre.Dec)), centre.Dec);
    if (!north || !east) {
        return {};
    }
    const double northLength = std::hypot(north->X - cx, north->Y - cy);
    const double eastLength = std::hypot(east->X - cx, east->Y - cy);
    // The negated form also rejects a NaN length, which would otherwise spread into all four
    // components.
    if (!(northLength > 0) || !(eastLength > 0)) {
        return {};
    }
    return {.NorthX = (north->X - cx) / northLength,
            .NorthY = (north->Y - cy) / northLength,
            .EastX = (east->X - cx) / eastLength,
            .EastY = (east->Y - cy) / eastLength};
}

} // namespace

// Both Build and callers that want to avoid loading catalogues can ask this first; one NaN or
// infinite value here would spoil every projection.
bool SkyAnnotations::CanAnnotate(const PlateSolution& solution) {
    return solution.HasWcs() && solution.SensorHeight > 0 && std::isfinite(solution.RaDeg) &&
           std::isfinite(solution.DecDeg) && std::isfinite(solution.CdXX) && std::isfinite(solution.CdXY) &&
           std::isfinite(solution.CdYX) && std::isfinite(solution.CdYY);
}

const SkyAnnotations& SkyAnnotations::Empty() {
    // Created on first use and shared for the life of the process, so the reference stays valid;
    // Build returns a copy of it.
    static const SkyAnnotations empty;
    return empty;
}

SkyAnnotations SkyAnnotations::Build(const PlateSolution& solution, const SkyCatalog& catalog,
                                     std::span<const ConstellationFigure> figures,
                                     std::span<const PixelPoint> detected) {
    if (!CanAnnotate(solution)) {
        return Empty();
    }
    const Wcs wcs = solution.ToWcs();
    const int width = solution.SensorWidth;
    const int height = solution.SensorHeight;
    const double diagonalDeg = std::hypot(solution.FovWidthDeg, solution.FovHeightDeg);
    const V3 centre = V3::FromRaDec(solution.RaDeg * RadiansPerDegree, solution.DecDeg * RadiansPerDegree);
    // Wide fields show only brighter objects: a 1 degree diagonal gives 15, one of 10 degrees
    // gives 12. The floor of 0.01 keeps the logarithm finite for an empty field. Stars get this
    // limit less 6, so between 6 and 9.
    const double magnitudeLimit = std::clamp(15 - 3 * std::log10(std::max(0.01, diagonalDeg)), 12.0, 15.0);
    // Half the diagonal plus a fifth, so a 5 degree diagonal searches 3 degrees around the centre
    // and objects just outside the picture are still considered.
    const double searchRadiusRad = diagonalDeg * 0.5 * 1.2 * RadiansPerDegree;
    const double stepDeg = SkyGrid::StepFor(diagonalDeg);
    return {.SensorWidth = width,
            .SensorHeight = height,
            .Objects = ObjectMarks(catalog, wcs, solution, centre, searchRadiusRad, magnitudeLimit),
            .Stars = StarMarks(catalog, wcs, width, height, magnitudeLimit - 6),
            .Grid = SkyGrid::Build(wcs, solution, stepDeg),
            .GridStepDeg = stepDeg,
            .Constellations = ConstellationCatalog::InFrame(figures, wcs, width, height, centre, searchRadiusRad,
                                                            solution.PixelScaleArcsec / 3600),
            .Detected = std::vector<PixelPoint>(detected.begin(), detected.end()),
            .Compass = CompassAt(wcs, width, height),
            .Projection = wcs};
}

SkyAnnotations SkyAnnotations::WithObjects(std::vector<DsoMark> objects) const {
    SkyAnnotations copy = *this;
    // Only the copy changes; its other parts still describe the same picture, so the new marks
    // must be in that picture's pixels.
    copy.Objects = std::move(objects);
    return copy;
}

std::string SkyAnnotations::ToString() const {
    return fmt::format("SkyAnnotations({} x {}, {} objects, {} stars, {} grid lines, step {}, {} constellations, "
                       "{} detected, {})",
                       SensorWidth, SensorHeight, Objects.size(), Stars.size(), Grid.size(), GridStepDeg,
                       Constellations.size(), Detected.size(), Compass.ToString());
}

} // namespace halvorn
