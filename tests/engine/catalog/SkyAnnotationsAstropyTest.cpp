// The annotations of synthetic solutions checked against astropy's projections: object centres and outlines,
// named stars, constellation vertices, grid lines and the compass.
#include "catalog/ConstellationCatalog.h"
#include "catalog/SkyAnnotations.h"
#include "catalog/SkyCatalog.h"

#include "CatalogFixture.h"
#include "sky/PlateSolution.h"
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {
namespace {

constexpr double Degree = std::numbers::pi / 180;

// A field to annotate and what must appear in it. An empty ExpectedStars also says that no
// constellation may be drawn, which the test checks with the same list.
struct SolutionCase {
    std::string Name;
    PlateSolution Solution;
    std::vector<std::string> ExpectedLabels; // objects that must be marked
    std::vector<std::string> ExpectedStars;  // named stars that must be marked
    bool RightAscensionLines = true;
};

// Builds a solution with a rotated CD matrix in radians per pixel. Mirroring negates the x column
// (CdXX and CdYX), which flips the sign of the determinant: it is -scale² for a normal picture and
// +scale² for a mirrored one. At 6 arcseconds per pixel, 4000 pixels give a width of 4000 x 6 /
// 3600 = 6.67 degrees.
PlateSolution Solved(double raDeg, double decDeg, double scaleArcsec, double rotationDeg, bool mirrored, int width,
                     int height) {
    const double scale = scaleArcsec / 3600 * Degree;
    const double c = std::cos(rotationDeg * Degree);
    const double s = std::sin(rotationDeg * Degree);
    const double flip = mirrored ? -1 : 1;
    return {.RaDeg = raDeg,
            .DecDeg = decDeg,
            .PixelScaleArcsec = scaleArcsec,
            .RotationDeg = rotationDeg,
            .FovWidthDeg = width * scaleArcsec / 3600,
            .FovHeightDeg = height * scaleArcsec / 3600,
            .Matched = 0,
            .SensorWidth = width,
            .SensorHeight = height,
            .CdXX = -scale * c * flip,
            .CdXY = scale * s,
            .CdYX = scale * s * flip,
            .CdYY = scale * c};
}

// The first two cases show the same sky turned and mirrored, so they expect the same objects. The
// third is centred 3 degrees from the pole and expects no right ascension lines. The last is 8
// degrees wide at declination 59.5, which is almost 16 degrees of right ascension about 359.2, so
// it crosses 0h.
std::vector<SolutionCase> Cases() {
    return {
        {"turned",
         Solved(312.5, 44.5, 6, 30, false, 4000, 3000),
         {"NGC 7000 North America Nebula", "IC 5070 Pelican Nebula"},
         {"Deneb"}},
        {"mirrored",
         Solved(312.5, 44.5, 6, 120, true, 4000, 3000),
         {"NGC 7000 North America Nebula", "IC 5070 Pelican Nebula"},
         {"Deneb"}},
        {"near the pole", Solved(11, 87, 10, 200, false, 2000, 2000), {"C1 NGC 188"}, {}, false},
        {"across 0h", Solved(359.2, 59.5, 12, 10, false, 2400, 1600), {"Sh2-170 Little Rosette"}, {}},
    };
}

// Takes a JSON array of cases as its first argument and prints one result per case in the same
// order. The conversions use origin 0, so pixels count from 0 as in the C++ code, but crpix keeps
// the FITS count from 1. An outline has n + 1 points, the last closing it. North and east are
// pixel positions 30 arcseconds from the centre; the north step is held just short of the pole,
// and the east step is divided by cos(dec) to keep its length on the sky.
const char* const ProjectScript = R"(
import json, sys
import numpy as np
from astropy.wcs import WCS

def picture_wcs(case):
    w = WCS(naxis=2)
    w.wcs.ctype = ["RA---TAN", "DEC--TAN"]
    w.wcs.crpix = case["crpix"]
    w.wcs.crval = case["crval"]
    w.wcs.cd = np.array(case["cd"])
    return w

def ellipse_sky(ra, dec, major, minor, pa, n):
    # The outline on a tangent plane about the object, taken to the sky by astropy's own TAN projection.
    t = np.radians(pa)
    phi = 2 * np.pi * np.arange(n + 1) / n
    u = major / 2 / 60 * np.cos(phi)
    v = minor / 2 / 60 * np.sin(phi)
    xi = u * np.sin(t) + v * np.cos(t)
    eta = u * np.cos(t) - v * np.sin(t)
    local = WCS(naxis=2)
    local.wcs.ctype = ["RA---TAN", "DEC--TAN"]
    local.wcs.crpix = [1, 1]
    local.wcs.crval = [ra, dec]
    local.wcs.cd = np.eye(2)
    return np.column_stack(local.all_pix2world(xi, eta, 0))

def to_pixels(w, sky):
    sky = np.array(sky, dtype=float).reshape(-1, 2)
    if len(sky) == 0:
        return []
    return np.column_stack(w.all_world2pix(sky[:, 0], sky[:, 1], 0)).tolist()

out = []
for case in json.loads(sys.argv[1]):
    w = picture_wcs(case)
    outlines = [to_pixels(w, ellipse_sky(*o)) for o in case["outlines"]]
    grid = []
    for line in case["grid"]:
        p = np.array(line, dtype=float)
        grid.append(np.column_stack(w.all_pix2world(p[:, 0], p[:, 1], 0)).tolist())
    cx, cy = case["centre"]
    ra, dec = w.all_pix2world([[cx, cy]], 0)[0]
    step = 30 / 3600
    north = to_pixels(w, [[ra, min(dec + step, 90 - np.degrees(1e-6))]])[0]
    east = to_pixels(w, [[ra + step / max(1e-6, np.cos(np.radians(dec))), dec]])[0]
    out.append({"points": to_pixels(w, case["points"]), "vertices": to_pixels(w, case["vertices"]),
                "outlines": outlines, "grid": grid,
                "north": north, "east": east})
print(json.dumps(out))
)";

// Finds the catalogue entry behind a mark by rebuilding its label, either the designation alone or
// the designation, a space and the common name. An unknown label throws, so a change in the label
// format stops the test instead of comparing the wrong object.
const DeepSkyObject& ObjectOfLabel(const SkyCatalog& catalog, const std::string& label) {
    for (const auto& object : catalog.Objects()) {
        if (label == object.Designation ||
            (object.CommonName && label == object.Designation + " " + *object.CommonName)) {
            return object;
        }
    }
    throw std::logic_error("no object for " + label);
}

// The remainder lies between -180 and 180, so values on either side of 0h compare as neighbours:
// 359.9 and 0.1 differ by -0.2, not 359.8.
double RaDifferenceDeg(double a, double b) {
    return std::remainder(a - b, 360.0);
}

// Works in two passes around a single Python run. The first builds the annotations and collects
// their source positions, the second compares them with the projected results. Both passes, and
// the script, must keep cases, marks and stars in the same order, because results are matched by
// index alone.
TEST(SkyAnnotations, MarksAgreeWithAstropyForTurnedMirroredPolarAndWrappedFields) {
    const SkyCatalog catalog = SkyCatalog::Build(testing::FixtureTables());
    const auto figures = ConstellationCatalog::Load(testing::FixtureTables());
    const auto cases = Cases();

    std::vector<SkyAnnotations> built;
    nlohmann::json input = nlohmann::json::array();
    for (const auto& c : cases) {
        const SkyAnnotations annotations = SkyAnnotations::Build(c.Solution, catalog, figures, {});
        nlohmann::json points = nlohmann::json::array();
        nlohmann::json outlines = nlohmann::json::array();
        // Object positions go into points first and star positions after them; the comparison
        // below walks the list in that order.
        for (const auto& mark : annotations.Objects) {
            const DeepSkyObject& object = ObjectOfLabel(catalog, mark.Label);
            points.push_back({object.RaDeg, object.DecDeg});
            const double major = mark.MajorArcmin;
            // Catalogue gaps are filled before they reach the script: without a minor axis the
            // outline is a circle, and without a position angle the angle is 0. A NaN left in
            // would be written to JSON as null and break the script's arithmetic.
            const double minor = std::isnan(object.MinorArcmin) ? major : object.MinorArcmin;
            const double pa = std::isnan(object.PositionAngleDeg) ? 0 : object.PositionAngleDeg;
            // The closing point repeats the first, so the number of steps is one less than the
            // number of points.
            outlines.push_back(
                nlohmann::json::array({object.RaDeg, object.DecDeg, major, minor, pa, mark.Outline.size() - 1}));
        }
        for (const auto& star : annotations.Stars) {
            const auto& stars = catalog.NamedStars();
            const auto found =
                std::find_if(stars.begin(), stars.end(), [&](const NamedStar& s) { return s.Name == star.Name; });
            points.push_back({found->RaDeg, found->DecDeg});
        }
        // Sends the vertices of all figures, as a constellation mark is later compared by position
        // and not traced back to its source vertex.
        nlohmann::json vertices = nlohmann::json::array();
        for (const auto& figure : figures) {
            for (const auto& line : figure.Lines) {
                for (const auto& vertex : line) {
                    vertices.push_back({vertex.RaDeg, vertex.DecDeg});
                }
            }
        }
        nlohmann::json grid = nlohmann::json::array();
        // The grid is checked the other way round: its pixels are sent and come back as sky
        // coordinates.
        for (const auto& line : annotations.Grid) {
            nlohmann::json pixels = nlohmann::json::array();
            for (const auto& point : line.Points) {
                pixels.push_back({point.X, point.Y});
            }
            grid.push_back(pixels);
        }
        const Wcs& wcs = *annotations.Projection;
        // Converts the projection to FITS terms: the reference pixel moves from counting at 0 to
        // counting at 1, and radians become degrees. Without the + 1 all positions would be off by
        // a pixel. The centre lies at (size - 1) / 2, so 4000 pixels give 1999.5.
        input.push_back(
            {{"crpix", {wcs.RefX() + 1, wcs.RefY() + 1}},
             {"crval", {wcs.RefRa() / Degree, wcs.RefDec() / Degree}},
             {"cd",
              {{wcs.Cd()[0][0] / Degree, wcs.Cd()[0][1] / Degree}, {wcs.Cd()[1][0] / Degree, wcs.Cd()[1][1] / Degree}}},
             {"points", points},
             {"outlines", outlines},
             {"vertices", vertices},
             {"grid", grid},
             {"centre", {(c.Solution.SensorWidth - 1) / 2.0, (c.Solution.SensorHeight - 1) / 2.0}}});
        built.push_back(annotations);
    }

    const auto result = testing::RunPython(ProjectScript, {input.dump()});
    // On failure Python's error text is shown, and the test stops before it parses output that may
    // not be JSON.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto output = nlohmann::json::parse(result.Output);
    ASSERT_EQ(output.size(), cases.size());

    constexpr double TolerancePx = 1e-6;
    for (size_t i = 0; i < cases.size(); ++i) {
        const SkyAnnotations& annotations = built[i];
        const auto& expected = output[i];
        const std::string& name = cases[i].Name;

        for (const auto& label : cases[i].ExpectedLabels) {
            EXPECT_TRUE(std::any_of(annotations.Objects.begin(), annotations.Objects.end(),
                                    [&](const DsoMark& mark) { return mark.Label == label; }))
                << name << " lacks " << label;
        }
        // Runs on from the objects into the stars, matching the order in which points was filled,
        // so it must not be reset between the two loops.
        size_t point = 0;
        for (size_t m = 0; m < annotations.Objects.size(); ++m, ++point) {
            const DsoMark& mark = annotations.Objects[m];
            EXPECT_NEAR(mark.X, expected["points"][point][0].get<double>(), TolerancePx) << name << " " << mark.Label;
            EXPECT_NEAR(mark.Y, expected["points"][point][1].get<double>(), TolerancePx) << name << " " << mark.Label;
            const auto& outline = expected["outlines"][m];
            // Sizes must agree before the points are compared by index.
            ASSERT_EQ(mark.Outline.size(), outline.size()) << name << " " << mark.Label;
            for (size_t k = 0; k < mark.Outline.size(); ++k) {
                EXPECT_NEAR(mark.Outline[k].X, outline[k][0].get<double>(), 1e-5)
                    << name << " " << mark.Label << " " << k;
                EXPECT_NEAR(mark.Outline[k].Y, outline[k][1].get<double>(), 1e-5)
                    << name << " " << mark.Label << " " << k;
            }
        }
        for (const auto& star : annotations.Stars) {
            EXPECT_NEAR(star.X, expected["points"][point][0].get<double>(), TolerancePx) << name << " " << star.Name;
            EXPECT_NEAR(star.Y, expected["points"][point][1].get<double>(), TolerancePx) << name << " " << star.Name;
            ++point;
        }

        for (const auto& starName : cases[i].ExpectedStars) {
            EXPECT_TRUE(std::any_of(annotations.Stars.begin(), annotations.Stars.end(),
                                    [&](const StarMark& star) { return star.Name == starName; }))
                << name << " lacks " << starName;
        }
        // In these cases a field with an expected named star also shows constellation lines, and a
        // field without one shows none.
        EXPECT_EQ(annotations.Constellations.empty(), cases[i].ExpectedStars.empty()) << name;
        for (const auto& mark : annotations.Constellations) {
            for (const auto& star : mark.Stars) {
                const auto& projected = expected["vertices"];
                // The vertices carry no names, so a drawn star passes when some projected vertex
                // matches it in both x and y.
                EXPECT_TRUE(std::any_of(projected.begin(), projected.end(),
                                        [&](const nlohmann::json& p) {
                                            return std::abs(p[0].get<double>() - star.X) < TolerancePx &&
                                                   std::abs(p[1].get<double>() - star.Y) < TolerancePx;
                                        }))
                    << name << " " << mark.Name << " star " << star.ToString();
            }
        }

        ASSERT_FALSE(annotations.Grid.empty()) << name;
        bool sawRightAscension = false;
        for (size_t g = 0; g < annotations.Grid.size(); ++g) {
            const GridLine& line = annotations.Grid[g];
            sawRightAscension = sawRightAscension || line.IsRightAscension;
            const auto& world = expected["grid"][g];
            // A grid line holds one coordinate constant: index 0 is right ascension, index 1
            // declination. Its first point gives the value that the rest of the line must keep.
            const double first = world[0][line.IsRightAscension ? 0 : 1].get<double>();
            // The constant must be a multiple of the grid step. remainder() gives the distance to
            // the nearest multiple, so with a step of 2 a value read back as 43.9999999999 leaves
            // about -1e-10, where fmod() would leave almost 2.
            EXPECT_NEAR(std::remainder(first, annotations.GridStepDeg), 0, 1e-7) << name << " " << line.Label;
            for (const auto& sky : world) {
                const double value = sky[line.IsRightAscension ? 0 : 1].get<double>();
                // Right ascension needs the wrapped difference, since points of the 0h line may
                // come back as just under 360 or just over 0. Declination does not wrap.
                EXPECT_NEAR(line.IsRightAscension ? RaDifferenceDeg(value, first) : value - first, 0, 1e-7)
                    << name << " " << line.Label;
            }
            // The label sits at the end of the line with the smaller x, and at the first point
            // when both ends have the same x. It must be that very point, hence the exact
            // comparison.
            const auto& labelAt =
                line.Points.back().X < line.Points.front().X ? line.Points.back() : line.Points.front();
            EXPECT_EQ(line.LabelX, labelAt.X);
            EXPECT_EQ(line.LabelY, labelAt.Y);
        }
        EXPECT_EQ(sawRightAscension, cases[i].RightAscensionLines) << name;

        const double cx = (cases[i].Solution.SensorWidth - 1) / 2.0;
        const double cy = (cases[i].Solution.SensorHeight - 1) / 2.0;
        // Turns a pixel position into a unit vector from the picture centre. This removes the
        // length of the script's 30 arcsecond step and leaves the direction, which is what the
        // compass holds.
        const auto unit = [&](const nlohmann::json& p) {
            const double dx = p[0].get<double>() - cx;
            const double dy = p[1].get<double>() - cy;
            const double length = std::hypot(dx, dy);
            return std::pair{dx / length, dy / length};
        };
        const auto [northX, northY] = unit(expected["north"]);
        const auto [eastX, eastY] = unit(expected["east"]);
        EXPECT_NEAR(annotations.Compass.NorthX, northX, 1e-6) << name;
        EXPECT_NEAR(annotations.Compass.NorthY, northY, 1e-6) << name;
        EXPECT_NEAR(annotations.Compass.EastX, eastX, 1e-6) << name;
        EXPECT_NEAR(annotations.Compass.EastY, eastY, 1e-6) << name;
    }
}

} // namespace
} // namespace halvorn
