/*
 * Builds annotations from small hand-made catalogues and checks which objects, stars and grid
 * lines are chosen, in what order and with what labels. The helpers make a solved field and round
 * catalogue objects, and the tests pass them to SkyAnnotations::Build together with figures and
 * detected stars, often left empty. Sizes, magnitudes and positions lie just on either side of a
 * limit, so changing a field's scale or an object's size can change what a test proves.
 */
#include "catalog/SkyAnnotations.h"

#include "catalog/SkyCatalog.h"
#include "catalog/SkyGrid.h"
#include "sky/PlateSolution.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using ::testing::ElementsAre;

constexpr double Degree = std::numbers::pi / 180;
// Stands for a value the catalogue does not have, and also serves as bad input for solutions.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A north-up picture of width x height pixels at scaleArcsec, centred on (raDeg, decDeg).
PlateSolution NorthUp(double raDeg, double decDeg, double scaleArcsec, int width, int height) {
    // Radians per pixel. With CdXX negative and CdYY positive, east is towards smaller x and north
    // towards larger y.
    const double scale = scaleArcsec / 3600 * Degree;
    return {.RaDeg = raDeg,
            .DecDeg = decDeg,
            .PixelScaleArcsec = scaleArcsec,
            .RotationDeg = 0,
            .FovWidthDeg = width * scaleArcsec / 3600,
            .FovHeightDeg = height * scaleArcsec / 3600,
            .Matched = 0,
            .SensorWidth = width,
            .SensorHeight = height,
            .CdXX = -scale,
            .CdXY = 0,
            .CdYX = 0,
            .CdYY = scale};
}

// Makes a circular object: both axes are equal and there is no position angle. Its type is always
// "G", which the family and type name checks below rely on. Without a magnitude it falls under the
// size rule for objects of unknown brightness.
DeepSkyObject Object(std::string designation, double raDeg, double decDeg, double majorArcmin,
                     std::optional<double> magnitude = std::nullopt, std::optional<std::string> common = std::nullopt) {
    DeepSkyObject object;
    object.Designation = std::move(designation);
    object.CommonName = std::move(common);
    object.RaDeg = raDeg;
    object.DecDeg = decDeg;
    object.MajorArcmin = majorArcmin;
    object.MinorArcmin = majorArcmin;
    object.PositionAngleDeg = NaN;
    object.Magnitude = magnitude;
    object.Type = "G";
    return object;
}

// Keeps the order of the marks, so an ElementsAre check on the result also checks their ranking.
std::vector<std::string> Labels(const SkyAnnotations& annotations) {
    std::vector<std::string> labels;
    for (const auto& mark : annotations.Objects) {
        labels.push_back(mark.Label);
    }
    return labels;
}

TEST(SkyAnnotations, SolutionsWithoutAUsableSkyModelGiveTheEmptyAnnotations) {
    const SkyCatalog catalog({Object("NGC 1", 10, 20, 10, 5)}, {});
    const PlateSolution sound = NorthUp(10, 20, 2, 1000, 800);
    // Each spoiled copy differs from the sound solution in one respect, so a failure points to one
    // missing check. The sound solution is built at the end to show that the catalogue does yield
    // a mark.
    PlateSolution zeroCd = sound;
    zeroCd.CdXX = zeroCd.CdYY = 0;
    PlateSolution noWidth = sound;
    noWidth.SensorWidth = 0;
    PlateSolution noHeight = sound;
    noHeight.SensorHeight = 0;
    PlateSolution nanCd = sound;
    nanCd.CdXY = NaN;
    PlateSolution nanCentre = sound;
    nanCentre.DecDeg = NaN;
    PlateSolution infiniteCentre = sound;
    infiniteCentre.RaDeg = std::numeric_limits<double>::infinity();
    for (const auto& solution : {PlateSolution{}, zeroCd, noWidth, noHeight, nanCd, nanCentre, infiniteCentre}) {
        EXPECT_EQ(SkyAnnotations::Build(solution, catalog, {}, {}), SkyAnnotations::Empty()) << solution.ToString();
    }
    const SkyAnnotations built = SkyAnnotations::Build(sound, catalog, {}, {});
    EXPECT_EQ(built.SensorWidth, 1000);
    EXPECT_THAT(Labels(built), ElementsAre("NGC 1"));
    EXPECT_TRUE(built.Projection.has_value());
}

TEST(SkyAnnotations, FieldSizeSetsGridStepAndMagnitudeLimits) {
    // Two magnitudes lie close to the limit of 9, at 8.9 and 9.1. The star without a magnitude
    // must be kept in both fields.
    const std::vector<NamedStar> stars{
        {"Bright enough", 100, 10, 5.9}, {"Mid", 100, 10, 8.9}, {"Too faint", 100, 10, 9.1}, {"Unknown", 100, 10, NaN}};
    const SkyCatalog catalog(
        {Object("NGC 1", 100, 10, 1, 14.9), Object("NGC 2", 100.01, 10, 1, 15.1), Object("NGC 3", 100.02, 10, 5, 12.1)},
        stars);
    // A 1-degree diagonal: a 10' grid, objects to magnitude 15, named stars to 9.
    const double side = 1 / std::sqrt(2.0) * 3600;
    const SkyAnnotations oneDegree = SkyAnnotations::Build(NorthUp(100, 10, 1, int(side), int(side)), catalog, {}, {});
    EXPECT_DOUBLE_EQ(oneDegree.GridStepDeg, 10.0 / 60);
    EXPECT_THAT(Labels(oneDegree), ::testing::UnorderedElementsAre("NGC 1", "NGC 3"));
    std::vector<std::string> names;
    for (const auto& star : oneDegree.Stars) {
        names.push_back(star.Name);
    }
    EXPECT_THAT(names, ElementsAre("Bright enough", "Mid", "Unknown"));

    // A 10-degree diagonal: a 2-degree grid, objects to 12, named stars to 6.
    const SkyAnnotations tenDegrees =
        SkyAnnotations::Build(NorthUp(100, 10, 10, int(side), int(side)), catalog, {}, {});
    EXPECT_DOUBLE_EQ(tenDegrees.GridStepDeg, 2);
    // NGC 3 is listed in the small field but at magnitude 12.1 just misses the limit of 12 here.
    EXPECT_TRUE(Labels(tenDegrees).empty());
    names.clear();
    for (const auto& star : tenDegrees.Stars) {
        names.push_back(star.Name);
    }
    EXPECT_THAT(names, ElementsAre("Bright enough", "Unknown"));

    EXPECT_DOUBLE_EQ(SkyGrid::StepFor(1), 10.0 / 60);
    EXPECT_DOUBLE_EQ(SkyGrid::StepFor(10), 2);
    EXPECT_DOUBLE_EQ(SkyGrid::StepFor(300), 30);
    EXPECT_DOUBLE_EQ(SkyGrid::StepFor(0.05), 1.0 / 60);
}

// The picture reaches 50' from its centre. NGC 10 lies 72' away and its 45' radius does reach in,
// but 90' exceeds the 75' allowed to an object centred outside. NGC 11 lies 60' away, and its 15'
// radius reaches to 45', inside the edge. M98 covers 0.25 x 60 / 6 = 2.5 pixels, too few despite
// its name and brightness. NGC 14 has no right ascension and must be passed over.
TEST(SkyAnnotations, ObjectsAreChosenBySizePlaceAndFame) {
    // 1000 x 1000 pixels at 6"/px: 100' across, the picture spans RA 100 +- 0.83 degrees at Dec 0.
    const SkyCatalog catalog(
        {
            // Centred outside, larger than 3/4 of the picture: not marked.
            Object("NGC 10", 101.2, 0, 90, 8),
            // Centred outside, smaller, its outline reaching in: marked.
            Object("NGC 11", 101.0, 0, 30, 8),
            // Fainter than the limit: only the named and the Messier object are marked.
            Object("NGC 12", 100, 0.1, 5, 16),
            Object("NGC 13", 100, 0.2, 5, 16, "Faint Friend"),
            Object("M99", 100, 0.3, 5, 16),
            // Smaller than 3 pixels (0.25'), even with a name.
            Object("M98", 100, -0.1, 0.25, 5, "Tiny"),
            // No magnitude: kept only when at least 3% of the shorter side (3').
            Object("LBN 1", 100, -0.2, 2),
            Object("LBN 2", 100, -0.3, 4),
            Object("NGC 14", NaN, 0, 5, 5),
        },
        {});
    const SkyAnnotations annotations = SkyAnnotations::Build(NorthUp(100, 0, 6, 1000, 1000), catalog, {}, {});
    EXPECT_THAT(Labels(annotations), ElementsAre("M99", "NGC 11", "NGC 13 Faint Friend", "LBN 2"));
    const DsoMark& m99 = annotations.Objects[0];
    // 5' are 300 arcseconds, or 50 pixels at 6 arcseconds each.
    EXPECT_DOUBLE_EQ(m99.SizePx, 50);
    // The logarithm takes the object's 5' as a share of the 100' picture, about -1.30, which makes
    // the rank about 3.70.
    EXPECT_DOUBLE_EQ(m99.Rank, 3 + std::log10(5.0 / 100) + 2);
    EXPECT_EQ(m99.Family(), ObjectFamily::Galaxy);
    EXPECT_EQ(m99.TypeName(), "Galaxy");
    EXPECT_EQ(annotations.Objects[2].CommonName, "Faint Friend");
    EXPECT_EQ(m99.Outline.size(), 41u); // ceil(pi x 50 / 4) = 40 steps, closed
    EXPECT_EQ(m99.Outline.front(), m99.Outline.back());
}

TEST(SkyAnnotations, AtMostFortyObjectsBestRankFirst) {
    std::vector<DeepSkyObject> objects;
    for (int i = 0; i < 50; ++i) {
        // The objects form a grid of ten by five and differ only in name, place and magnitude,
        // which falls from 14 to 9.1. With equal sizes the brightest, NGC 149, must come first.
        objects.push_back(
            Object("NGC " + std::to_string(100 + i), 100 + (i % 10) * 0.05, (i / 10) * 0.05, 5, 14 - i * 0.1));
    }
    const SkyAnnotations annotations =
        SkyAnnotations::Build(NorthUp(100.2, 0.1, 6, 1000, 1000), SkyCatalog(objects, {}), {}, {});
    // Asserted because front() and the index 3 below need the marks to exist.
    ASSERT_EQ(annotations.Objects.size(), 40u);
    EXPECT_EQ(annotations.Objects.front().Label, "NGC 149");
    for (size_t i = 1; i < annotations.Objects.size(); ++i) {
        EXPECT_GE(annotations.Objects[i - 1].Rank, annotations.Objects[i].Rank);
    }
    // WithObjects gives a copy with another list of marks; the grid must stay as it was.
    const auto kept = annotations.WithObjects({annotations.Objects[3]});
    EXPECT_THAT(Labels(kept), ElementsAre(annotations.Objects[3].Label));
    EXPECT_EQ(kept.Grid, annotations.Grid);
}

TEST(SkyAnnotations, DetectedStarsAreCarriedAndTheCompassPointsNorthAndEast) {
    const std::vector<PixelPoint> detected{{1, 2}, {3, 4}};
    const SkyAnnotations annotations =
        SkyAnnotations::Build(NorthUp(100, 0, 6, 1000, 1000), SkyCatalog({}, {}), {}, detected);
    EXPECT_EQ(annotations.Detected, detected);
    EXPECT_NEAR(annotations.Compass.NorthX, 0, 1e-9);
    EXPECT_NEAR(annotations.Compass.NorthY, 1, 1e-9);
    EXPECT_NEAR(annotations.Compass.EastX, -1, 1e-9);
    EXPECT_NEAR(annotations.Compass.EastY, 0, 1e-9);
}

// The picture is 1000 x 20 / 3600 = 5.6 degrees high and centred 2 degrees from the pole, so the
// pole lies inside it. The same picture at the equator is the counterpart, where right ascension
// lines must appear.
TEST(SkyAnnotations, NearThePoleOnlyDeclinationLinesAreDrawn) {
    const SkyAnnotations annotations =
        SkyAnnotations::Build(NorthUp(0, 88, 20, 1500, 1000), SkyCatalog({}, {}), {}, {});
    ASSERT_FALSE(annotations.Grid.empty());
    for (const auto& line : annotations.Grid) {
        EXPECT_FALSE(line.IsRightAscension) << line.Label;
        EXPECT_GE(line.Points.size(), 2u);
    }
    const SkyAnnotations equator = SkyAnnotations::Build(NorthUp(0, 0, 20, 1500, 1000), SkyCatalog({}, {}), {}, {});
    EXPECT_TRUE(
        std::any_of(equator.Grid.begin(), equator.Grid.end(), [](const GridLine& l) { return l.IsRightAscension; }));
    EXPECT_LE(equator.Grid.size(), 64u);
}

TEST(SkyGrid, LabelsRoundMinutesAndCarryIntoDegreesAndHours) {
    // Rounding must carry: 59.99999 becomes +60° and not 59 degrees with 60 minutes. The sign must
    // survive when the degrees are zero, as in -00°30′.
    const std::pair<double, std::string> declinations[] = {{45.5, "+45°30′"}, {-5, "-05°"},       {0.25, "+00°15′"},
                                                           {-0.5, "-00°30′"}, {59.99999, "+60°"}, {0, "+00°"},
                                                           {-89.5, "-89°30′"}};
    for (const auto& [value, label] : declinations) {
        EXPECT_EQ(SkyGrid::DecLabel(value), label) << value;
    }
    // 15 degrees make an hour, so 187.5 gives 12.5 hours, or 12h30m. Values outside 0 to 360 wrap,
    // -15 to 23h and 375 to 1h, and 359.99 rounds up to 24 hours, which must read 0h.
    const std::pair<double, std::string> rightAscensions[] = {{187.5, "12h30m"}, {-15, "23h"}, {7.5, "0h30m"},
                                                              {359.99, "0h"},    {0, "0h"},    {375, "1h"}};
    for (const auto& [value, label] : rightAscensions) {
        EXPECT_EQ(SkyGrid::RaLabel(value), label) << value;
    }
}

} // namespace
} // namespace halvorn
