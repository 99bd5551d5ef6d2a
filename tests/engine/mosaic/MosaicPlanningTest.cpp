/*
 * Checks how PlanLayout turns panels into one canvas: its centre, scale, rotation and size, and
 * what becomes of panels without a sky solution. The panels are made up in memory with a solution
 * or a star list, so no files are needed. Planning also writes into the panels it is given,
 * setting bounds, refinement and sometimes a solution, so the tests look at both the layout and
 * the shared panels after the call.
 */
#include "mosaic/MosaicPlanning.h"

#include "common/OperationErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// Radians in one arcsecond: pi / 648000.
constexpr double ArcsecRad = std::numbers::pi / (180.0 * 3600.0);

std::shared_ptr<MosaicPanel> SolvedPanel(double raDeg, double decDeg, double scaleArcsec, double rotationDeg, int width,
                                         int height) {
    auto panel = std::make_shared<MosaicPanel>();
    panel->Width = width;
    panel->Height = height;
    // The matrix entries are in radians per pixel, while the other fields of the solution stay in
    // degrees and arcseconds.
    const double s = scaleArcsec * ArcsecRad;
    const double theta = rotationDeg * std::numbers::pi / 180;
    // The matrix has to agree with the scale and rotation given beside it. Its determinant is -s *
    // s at any angle, so these panels are never mirrored; at rotation 0 it is just -s and s on the
    // diagonal.
    panel->Plate = PlateSolution{.RaDeg = raDeg,
                                 .DecDeg = decDeg,
                                 .PixelScaleArcsec = scaleArcsec,
                                 .RotationDeg = rotationDeg,
                                 .SensorWidth = width,
                                 .SensorHeight = height,
                                 .CdXX = -s * std::cos(theta),
                                 .CdXY = s * std::sin(theta),
                                 .CdYX = s * std::sin(theta),
                                 .CdYY = s * std::cos(theta)};
    return panel;
}

TEST(MosaicPlanning, OnePanelPlansACanvasAroundItself) {
    const auto panel = SolvedPanel(83.8, -5.4, 1.2, 30, 1000, 600);
    MosaicOptions options;
    // Half the pixels across the same sky doubles the pixel scale, from 1.2 to 2.4 arcseconds.
    options.ScaleFactor = 0.5;
    const MosaicLayout layout = PlanLayout({panel}, options);
    EXPECT_NEAR(layout.Plate.RaDeg, 83.8, 1e-6);
    EXPECT_NEAR(layout.Plate.DecDeg, -5.4, 1e-6);
    EXPECT_NEAR(layout.Plate.PixelScaleArcsec, 2.4, 1e-9);
    EXPECT_NEAR(layout.Plate.RotationDeg, 30, 1e-9);
    // The layout keeps its rotation in radians, its plate in degrees.
    EXPECT_NEAR(layout.Rotation, 30 * std::numbers::pi / 180, 1e-12);
    // The canvas turns with the panel: 999 x 599 panel pixels are 499.5 x 299.5 canvas pixels, 8 more for the
    // margin, the next even number after 2 more.
    EXPECT_EQ(layout.Width, 510);
    // 299.5 + 8 + 2 is 309.5, and the next even number is 310.
    EXPECT_EQ(layout.Height, 310);
    EXPECT_EQ(layout.Width % 2, 0);
    EXPECT_EQ(layout.Panels.size(), 1u);
    // A lone panel has no neighbour to be aligned with, so its refinement stays the identity.
    EXPECT_EQ(panel->CanvasRefinement, SimilarityTransform::Identity());
    EXPECT_GT(panel->BoundsX1, panel->BoundsX0);
    // The canvas's own solution maps its centre to the tangent point.
    const Wcs wcs = layout.Plate.ToWcs();
    // Whole coordinates are pixel centres, so the middle of 510 columns is 254.5, not 255.
    const SkyPoint centre = wcs.PixelToSky((layout.Width - 1) / 2.0, (layout.Height - 1) / 2.0);
    EXPECT_NEAR(centre.Ra, layout.CenterRa, 1e-12);
    // A pixel away from the centre also tests scale and rotation, which the centre alone would not
    // show.
    const SkyPoint corner = layout.MosaicPixelToSky(10, 20);
    const SkyPoint cornerByWcs = wcs.PixelToSky(10, 20);
    EXPECT_NEAR(corner.Ra, cornerByWcs.Ra, 1e-12);
    EXPECT_NEAR(corner.Dec, cornerByWcs.Dec, 1e-12);
}

// Rotations of 10 and 190 degrees are the same orientation turned by half. A plain average would
// give 100 and lay the canvas across both panels.
TEST(MosaicPlanning, HalfTurnedPanelsAgreeOnTheFirstPanelsOrientation) {
    const MosaicLayout layout =
        PlanLayout({SolvedPanel(10, 20, 1, 10, 800, 600), SolvedPanel(10.1, 20, 1, 190, 800, 600)}, {});
    EXPECT_NEAR(layout.Plate.RotationDeg, 10, 1e-9);
}

// The last two fields are the expected canvas width and pixel scale; the ones before them are
// input.
struct SizeCase {
    std::string Name;
    int PanelWidth;
    int PanelHeight;
    double ScaleFactor;
    int MaxOutputDimension;
    int Width;
    double ScaleArcsec;
};

class MosaicPlanningSize : public testing::TestWithParam<SizeCase> {};

TEST_P(MosaicPlanningSize, SizeAndScaleFollowTheLimits) {
    const SizeCase& row = GetParam();
    MosaicOptions options;
    options.ScaleFactor = row.ScaleFactor;
    options.MaxOutputDimension = row.MaxOutputDimension;
    // At 1 arcsecond per pixel and no rotation the extent is the panel's width less one, and the
    // canvas scale is one over the scale factor actually used.
    const MosaicLayout layout = PlanLayout({SolvedPanel(200, 40, 1, 0, row.PanelWidth, row.PanelHeight)}, options);
    // Exact whole extents land on either side of a rounding step, by the projection's last bits.
    EXPECT_NEAR(layout.Width, row.Width, 2);
    EXPECT_NEAR(layout.Plate.PixelScaleArcsec, row.ScaleArcsec, 1e-6 * row.ScaleArcsec);
    EXPECT_EQ(layout.Height % 2, 0);
}

// The width is the scaled extent plus 8 for the margin and 2 for rounding. A factor of 5 is held
// to 2: 1000 * 2 + 8 + 2 = 2010. A factor of 0.1 is raised to 0.25: 250 + 8 + 2 = 260. A limit of
// 40000 is held to 24000 and one of 1000 raised to 2048; the margin is part of the side brought to
// the limit.
INSTANTIATE_TEST_SUITE_P(Cases, MosaicPlanningSize,
                         testing::Values(
                             // A 30000-pixel extent: side 30008 brought to the limit, plus the rounding's two pixels.
                             SizeCase{"BroughtToTheHighestLimit", 30001, 100, 1, 40000, 24002, 30008.0 / 24000},
                             SizeCase{"LowLimitIsRaisedTo2048", 30001, 100, 1, 1000, 2050, 30008.0 / 2048},
                             SizeCase{"ScaleFactorFiveActsAsTwo", 1001, 100, 5, 12000, 2010, 0.5},
                             SizeCase{"ScaleFactorTenthActsAsQuarter", 1001, 100, 0.1, 12000, 260, 4},
                             SizeCase{"PlainExtent", 1001, 100, 1, 12000, 1010, 1},
                             SizeCase{"TinyExtentHasTheSmallestSide", 5, 5, 1, 12000, 66, 1}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.Name; });

TEST(MosaicPlanning, RefusesNoPanelsAndPanelsNothingCanPlace) {
    // An empty list is a bad argument, a different error from panels that were given but cannot be
    // placed.
    EXPECT_THAT([] { PlanLayout({}, {}); },
                ThrowsMessage<std::invalid_argument>(StrEq("At least one panel is required.")));
    // Unsolved panels are named with the reason, never given a made-up place on the sky.
    auto unnamed = std::make_shared<MosaicPanel>();
    // SolveTried changes the reason in the message: the database found nothing, instead of there
    // being no database. Without a label the file name stands for the panel, and without a path
    // its number counted from 1.
    auto tried = std::make_shared<MosaicPanel>();
    tried->Path = "/stacks/M 31 east.fits";
    tried->SolveTried = true;
    auto empty = SolvedPanel(10, 20, 1, 0, 800, 600);
    empty->Label = "M 31 west";
    // This panel has a solution but no data, and that alone keeps it off the canvas.
    empty->HasData = false;
    EXPECT_THAT(
        [&] { PlanLayout({unnamed, tried, empty}, {}); },
        ThrowsMessage<InvalidOperation>(StrEq(
            "None of the panels could be plate-solved or aligned by stars. Left out: panel 1 (no sky solution: none "
            "in its file, no star database to find one, and too few stars shared with a placed panel); M 31 "
            "east.fits (no sky solution: the star database found none, and it shares too few stars with a placed "
            "panel); M 31 west (it holds no pixels with data).")));
    EXPECT_FALSE(unnamed->IsSolved());
    EXPECT_FALSE(tried->IsSolved());
}

// Stars scattered over a sky field, as a panel whose lower-left corner sits at `origin` sees them.
std::vector<Star> StarsSeenFrom(const std::vector<Star>& field, PixelPoint origin, int width, int height) {
    std::vector<Star> seen;
    for (const Star& star : field) {
        const double x = star.X - origin.X;
        const double y = star.Y - origin.Y;
        if (x >= 0 && x <= width - 1 && y >= 0 && y <= height - 1) {
            // The flux is carried over unchanged, so a star shared by two views is equally bright
            // in both.
            seen.push_back(Star{.X = x, .Y = y, .Flux = star.Flux, .SigmaMajor = 1.5, .SigmaMinor = 1.5, .Fwhm = 3});
        }
    }
    return seen;
}

// The seed fixes the field, so views cut from it share their stars and another seed gives
// unrelated ones. Fluxes fall by 1.5 percent a star, from 100000 to about 1090 over 300 stars, so
// no two are alike.
std::vector<Star> Field(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(0, 2000);
    std::uniform_real_distribution<double> y(0, 1000);
    std::vector<Star> stars;
    double flux = 1e5;
    for (int k = 0; k < count; ++k) {
        stars.push_back(Star{.X = x(random), .Y = y(random), .Flux = flux});
        flux *= 0.985;
    }
    return stars;
}

TEST(MosaicPlanning, UnsolvedPanelsArePlacedFromANeighbourThatSharesTheirStars) {
    const std::vector<Star> field = Field(3, 300);
    std::vector<std::shared_ptr<MosaicPanel>> panels;
    for (int i = 0; i < 3; ++i) {
        panels.push_back(std::make_shared<MosaicPanel>());
        panels[i]->Width = 1200;
        panels[i]->Height = 1000;
    }
    // The first view covers columns 0 to 1199 of the field and the second 700 to 1899, which
    // leaves 500 columns of shared stars. The third sees a different field and shares none.
    panels[0]->Stars = StarsSeenFrom(field, {0, 0}, 1200, 1000);
    panels[1]->Stars = StarsSeenFrom(field, {700, 0}, 1200, 1000);
    panels[2]->Stars = StarsSeenFrom(Field(99, 300), {0, 0}, 1200, 1000);
    // Without any solved panel nothing can be placed: none gets a made-up place on the sky.
    EXPECT_THROW(PlanLayout(panels, {}), InvalidOperation);
    for (const auto& panel : panels) {
        EXPECT_FALSE(panel->IsSolved());
    }

    // Only the first panel gets a solution; the others must take theirs from shared stars or go
    // without.
    panels[0]->Plate = SolvedPanel(180, 0, 1.5, 0, 1200, 1000)->Plate;
    panels[0]->PlateSource = PanelPlateSource::Solved;
    const MosaicLayout layout = PlanLayout(panels, {});
    ASSERT_TRUE(panels[1]->IsSolved());
    EXPECT_EQ(panels[1]->PlateSource, PanelPlateSource::Neighbour);
    EXPECT_FALSE(panels[2]->IsSolved());
    // LeftOutText reads its reasons from the panels, so it is called after planning, when the
    // second one has been placed.
    EXPECT_EQ(LeftOutText(panels), "Left out: panel 3 (no sky solution: none in its file, no star database to find "
                                   "one, and too few stars shared with a placed panel).");
    EXPECT_NEAR(panels[1]->Plate->PixelScaleArcsec, 1.5, 1e-3);
    // The second panel's centre is the first panel's pixel 700 columns further on.
    const SkyPoint expected = panels[0]->Plate->ToWcs().PixelToSky(700 + 599.5, 499.5);
    // The tolerance is a twentieth of a 1.5 arcsecond pixel, in degrees. The field lies on the
    // celestial equator, where a degree of right ascension is as long as one of declination.
    EXPECT_NEAR(panels[1]->Plate->RaDeg, expected.Ra * 180 / std::numbers::pi, 1.5 * 0.05 / 3600);
    EXPECT_NEAR(panels[1]->Plate->DecDeg, expected.Dec * 180 / std::numbers::pi, 1.5 * 0.05 / 3600);
    // 1900 pixels wide at the panels' scale, the third panel left out.
    EXPECT_NEAR(layout.Width, 1899 + 8 + 3, 2);
    // A panel left out gets no bounds on the canvas.
    EXPECT_EQ(panels[2]->BoundsX1, 0);
}

} // namespace
