/*
 * Checks how overlapping panels are brought together on the canvas by the stars they share. Most
 * layout tests build synthetic star fields by way of Canvas, CanvasStars and TwoPanels, run
 * RefineOverlapAlignment, and measure what is left with SharedStarMismatch or the refinement's own
 * terms. The remaining tests feed hand-made stars and pairs straight to the joint distortion fit,
 * the pair weight and the pair filter, or check panel bounds and footprints. Canvas and panels
 * share a scale of one arc second per pixel, so an offset in panel pixels is the same offset on
 * the canvas.
 */
#include "mosaic/OverlapAlignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;

namespace {

// One arc second in radians: half a turn is pi radians, or 180 * 3600 arc seconds.
constexpr double ArcsecRad = std::numbers::pi / (180.0 * 3600.0);
constexpr int CanvasWidth = 2000;
constexpr int CanvasHeight = 1000;
constexpr int PanelWidth = 1200;
constexpr int PanelHeight = 1000;
// Panel 0 covers canvas columns 0..1199, panel 1 columns 800..1999; the shared stars sit in a box about
// (1000, 500), inside the overlap.
constexpr double PanelCentres[] = {599.5, 1399.5};
constexpr double ClusterX = 1000;
constexpr double ClusterY = 500;

MosaicLayout Canvas() {
    MosaicLayout layout;
    layout.CenterRa = 1.0;
    layout.CenterDec = 0;
    layout.Scale = ArcsecRad;
    layout.Width = CanvasWidth;
    layout.Height = CanvasHeight;
    return layout;
}

// Makes a plate solution whose centre falls on the given canvas point. The layout works in radians
// and the plate's RaDeg and DecDeg in degrees, while the Cd terms are filled in radians per pixel.
// CdXX is negative because right ascension grows towards the left of the image.
PlateSolution PlateAt(const MosaicLayout& layout, double canvasX, double canvasY, int width, int height,
                      double scaleArcsec = 1) {
    const SkyPoint centre = layout.MosaicPixelToSky(canvasX, canvasY);
    const double s = scaleArcsec * ArcsecRad;
    return PlateSolution{.RaDeg = centre.Ra * 180 / std::numbers::pi,
                         .DecDeg = centre.Dec * 180 / std::numbers::pi,
                         .PixelScaleArcsec = scaleArcsec,
                         .SensorWidth = width,
                         .SensorHeight = height,
                         .CdXX = -s,
                         .CdYY = s};
}

// Canvas positions of stars: `shared` about the cluster, 40 elsewhere in each panel's own part.
std::vector<PixelPoint> CanvasStars(int shared) {
    // The fixed seed makes repeated calls with the same count return the same stars, which the
    // test with a previous layout relies on. The shared stars draw first, so another count also
    // changes the stars that follow.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> box(-75, 75);
    std::uniform_real_distribution<double> row(30, CanvasHeight - 30);
    std::uniform_real_distribution<double> left(30, 770);
    std::uniform_real_distribution<double> right(1230, CanvasWidth - 30);
    std::vector<PixelPoint> stars;
    // A jittered grid 30 pixels apart, so no two shared stars can trade partners.
    for (int k = 0; k < shared; ++k) {
        // Five stars to a row, each moved by at most 75 / 15 = 5 pixels, so neighbours stay at
        // least 20 apart. Twenty stars fill x from 920 to 1050 and y from 435 to 535, all inside
        // the 80-pixel box that SharedStarMismatch looks at.
        stars.push_back(
            {ClusterX - 75 + 30 * (k % 5) + box(random) / 15, ClusterY - 60 + 30 * (k / 5) + box(random) / 15});
    }
    for (int k = 0; k < 40; ++k) {
        // Columns 30 to 770 are seen by panel 0 alone and 1230 to 1970 by panel 1 alone, so these
        // stars have no true partner in the other panel.
        stars.push_back({left(random), row(random)});
        stars.push_back({right(random), row(random)});
    }
    return stars;
}

// Two panels seeing the stars; panel 1's star pixels are moved by `error` (a solution that is a little off).
std::vector<std::shared_ptr<MosaicPanel>> TwoPanels(const MosaicLayout& layout, const std::vector<PixelPoint>& sky,
                                                    const SimilarityTransform& error) {
    std::vector<std::shared_ptr<MosaicPanel>> panels;
    for (int i = 0; i < 2; ++i) {
        auto panel = std::make_shared<MosaicPanel>();
        panel->Width = PanelWidth;
        panel->Height = PanelHeight;
        panel->Plate = PlateAt(layout, PanelCentres[i], (CanvasHeight - 1) / 2.0, PanelWidth, PanelHeight);
        const Wcs wcs = panel->Plate->ToWcs();
        double flux = 1e6;
        for (const PixelPoint& point : sky) {
            const SkyPoint direction = layout.MosaicPixelToSky(point.X, point.Y);
            const std::optional<PixelPoint> pixel = wcs.SkyToPixel(direction.Ra, direction.Dec);
            // Visibility is decided on the true pixel, before the error is applied, so the same
            // stars are listed whatever the error.
            if (!pixel || pixel->X < 0 || pixel->X > PanelWidth - 1 || pixel->Y < 0 || pixel->Y > PanelHeight - 1) {
                continue;
            }
            const PixelPoint seen = i == 1 ? error.Apply(*pixel) : *pixel;
            panel->Stars.push_back(Star{.X = seen.X, .Y = seen.Y, .Flux = flux});
            // Flux falls by one percent per star seen. The shared stars head the list and both
            // panels see them, so a shared star has the same flux in both and is brighter than the
            // unshared ones.
            flux *= 0.99;
        }
        panels.push_back(panel);
    }
    return panels;
}

// A similarity of panel 1's pixels about the cluster (at panel column 200): a turn and a scale, then a shift.
SimilarityTransform AboutCluster(double scale, double rotationDeg, double shiftX, double shiftY) {
    const double turn = rotationDeg * std::numbers::pi / 180;
    const double ar = scale * std::cos(turn);
    const double ai = scale * std::sin(turn);
    const double px = ClusterX - 800;
    const double py = ClusterY;
    // Works as the complex map a * z + b, with b chosen so that the cluster's pixel (200, 500)
    // lands on itself plus the shift. A plain shift of (-3, 2) gives Br = -3 and Bi = 2. A
    // 1.5-degree turn with shift (1, 0) needs Br of about 14.2 and Bi of about -5.1, since the
    // turn about the pixel origin has to be offset.
    return SimilarityTransform{
        .Ar = ar, .Ai = ai, .Br = px - (ar * px - ai * py) + shiftX, .Bi = py - (ai * px + ar * py) + shiftY};
}

// The largest distance between a shared star as panel 0 and as panel 1 places it (refinements only).
double SharedStarMismatch(const MosaicLayout& layout) {
    const auto placed = [&](const MosaicPanel& panel) {
        const Wcs wcs = panel.Plate->ToWcs();
        std::vector<PixelPoint> points;
        for (const Star& star : panel.Stars) {
            const SkyPoint sky = wcs.PixelToSky(star.X, star.Y);
            // Applies CanvasRefinement alone and leaves the panel's Distortion out, so the
            // similarity is judged by itself. The dereference needs every star to project onto the
            // canvas.
            points.push_back(panel.CanvasRefinement.Apply(*layout.SkyToMosaicPixel(sky.Ra, sky.Dec)));
        }
        return points;
    };
    const std::vector<PixelPoint> first = placed(*layout.Panels[0]);
    const std::vector<PixelPoint> second = placed(*layout.Panels[1]);
    double worst = 0;
    for (const PixelPoint& a : first) {
        // Keeps only the shared stars: panel 0's other stars end at column 770, far outside this
        // box.
        if (std::abs(a.X - ClusterX) > 80 || std::abs(a.Y - ClusterY) > 80) {
            continue;
        }
        double nearest = 1e9;
        for (const PixelPoint& b : second) {
            // The nearest star is the true partner as long as the panels are off by much less than
            // the 20-pixel minimum spacing. The errors used here move shared stars by only a few
            // pixels.
            nearest = std::min(nearest, std::hypot(a.X - b.X, a.Y - b.Y));
        }
        worst = std::max(worst, nearest);
    }
    return worst;
}

// Error is what panel 1's star pixels suffer. When Placed is true, the refinement found must come
// out as its inverse.
struct PlacementCase {
    std::string Name;
    int SharedStars;
    SimilarityTransform Error;
    bool Placed;
};

class OverlapPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(OverlapPlacement, PlacesThePanelOnlyByAnAgreeingNearSimilarity) {
    const PlacementCase& row = GetParam();
    MosaicLayout layout = Canvas();
    layout.Panels = TwoPanels(layout, CanvasStars(row.SharedStars), row.Error);
    RefineOverlapAlignment(layout, nullptr);
    // Without a previous layout panel 0 is the reference, and panel 1 alone is moved.
    EXPECT_EQ(layout.Panels[0]->CanvasRefinement, SimilarityTransform::Identity());
    const SimilarityTransform& refinement = layout.Panels[1]->CanvasRefinement;
    if (!row.Placed) {
        EXPECT_EQ(refinement, SimilarityTransform::Identity());
        // Shows that the error was real, so an identity refinement means a refusal and not a panel
        // that already fitted.
        EXPECT_GT(SharedStarMismatch(layout), 1) << "the panels stay apart as their solutions put them";
        return;
    }
    // The refinement undoes the error: the shared stars of both panels meet on the canvas.
    EXPECT_LT(SharedStarMismatch(layout), 0.05);
}

// The accepted and refused rows bracket the limits: a turn of 1.5 degrees passes and 2.5 does not,
// a scale of 1.03 is refused, and five shared stars are too few for a shift that twenty can prove.
// The first name gives the refinement, (3, -2), which is the opposite of the error (-3, 2).
INSTANTIATE_TEST_SUITE_P(Cases, OverlapPlacement,
                         testing::Values(PlacementCase{"ShiftedBy3AndMinus2", 20, AboutCluster(1, 0, -3, 2), true},
                                         PlacementCase{"TurnedBy1Point5Degrees", 20, AboutCluster(1, 1.5, 1, 0), true},
                                         PlacementCase{"ScaledBy1Point03", 20, AboutCluster(1.03, 0, 0, 0), false},
                                         PlacementCase{"TurnedBy2Point5Degrees", 20, AboutCluster(1, 2.5, 0, 0), false},
                                         PlacementCase{"OnlyFiveSharedStars", 5, AboutCluster(1, 0, -3, 2), false}),
                         [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.Name; });

TEST(OverlapAlignment, ShiftedPanelMeetsItsNeighbourAfterTheJointFit) {
    MosaicLayout layout = Canvas();
    layout.Panels = TwoPanels(layout, CanvasStars(20), AboutCluster(1, 0, -3, 2));
    RefineOverlapAlignment(layout, nullptr);
    EXPECT_NEAR(layout.Panels[1]->CanvasRefinement.Br, 3, 0.05);
    EXPECT_NEAR(layout.Panels[1]->CanvasRefinement.Bi, -2, 0.05);
    EXPECT_NEAR(layout.Panels[1]->CanvasRefinement.Scale(), 1, 1e-4);
    const MosaicPanel& first = *layout.Panels[0];
    const MosaicPanel& second = *layout.Panels[1];
    // The similarity is followed by a joint fit, which leaves its result in Distortion even when
    // the shift already explains the offset.
    EXPECT_FALSE(second.Distortion.IsIdentity());
    const PixelPoint a = first.ApplyCanvasRefinement(ClusterX, ClusterY);
    // Panel 1 sees the cluster's pixel (200, 500) at (197, 502). Its left edge is canvas column
    // 800, so its plate alone puts the cluster at (997, 502), and the refinement has to bring that
    // back to (1000, 500).
    const PixelPoint seenBySecond = AboutCluster(1, 0, -3, 2).Apply(ClusterX - 800, ClusterY);
    const PixelPoint b = second.ApplyCanvasRefinement(seenBySecond.X + 800, seenBySecond.Y);
    EXPECT_NEAR(a.X, b.X, 0.05);
    EXPECT_NEAR(a.Y, b.Y, 0.05);
}

TEST(OverlapAlignment, APreviousLayoutsStarsHoldTheReplannedPanels) {
    MosaicLayout previous = Canvas();
    previous.Panels = TwoPanels(previous, CanvasStars(20), SimilarityTransform::Identity());
    RefineOverlapAlignment(previous, nullptr);
    // The same panels on a canvas moved by 5 columns: the stars of the old layout pull them back.
    MosaicLayout moved = Canvas();
    // Ten more columns move the canvas centre by 5, so the same sky direction now falls 5 columns
    // further right.
    moved.Width = CanvasWidth + 10;
    // The plates are made from the previous layout, so the panels keep pointing at the same sky
    // while the canvas around them changes.
    moved.Panels = TwoPanels(previous, CanvasStars(20), SimilarityTransform::Identity());
    RefineOverlapAlignment(moved, &previous);
    // Both panels must move, panel 0 included: with a previous layout its stars are the reference,
    // in place of panel 0.
    for (const auto& panel : moved.Panels) {
        EXPECT_NEAR(panel->CanvasRefinement.Br, -5, 0.05);
        EXPECT_NEAR(panel->CanvasRefinement.Bi, 0, 0.05);
    }
}

// Stars in rows of six, 37 pixels apart across and 41 down. Offsets of a pixel or two are small
// against that, so each star's partner is unambiguous.
std::vector<ProjectedStar> Grid(double dx, double dy, int count) {
    std::vector<ProjectedStar> stars;
    for (int k = 0; k < count; ++k) {
        stars.push_back({400.0 + 37 * (k % 6) + dx, 300.0 + 41 * (k / 6) + dy, 1.0});
    }
    return stars;
}

TEST(OverlapAlignment, JointFitSplitsAnOffsetAndLeavesAnUnpairedPanelAtZero) {
    std::vector<std::shared_ptr<MosaicPanel>> panels{std::make_shared<MosaicPanel>(), std::make_shared<MosaicPanel>(),
                                                     std::make_shared<MosaicPanel>()};
    const std::vector<std::vector<ProjectedStar>> stars{Grid(0, 0, 30), Grid(1.5, -0.75, 30), {}};
    // The third panel has neither stars nor a usable anchor: its values are all zero.
    const std::vector<PanelAnchor> anchors{{500, 400, 600}, {700, 400, 600}, {0, 0, 0}};
    FitJointOverlapDistortion(panels, stars, anchors, {});
    // The probe point is not a star but lies inside the grid, so it tests the fitted distortion
    // between stars. Panel 1 sees the same spot at (450 + 1.5, 350 - 0.75).
    const PixelPoint first = panels[0]->ApplyCanvasRefinement(450, 350);
    const PixelPoint second = panels[1]->ApplyCanvasRefinement(451.5, 349.25);
    EXPECT_NEAR(first.X, second.X, 0.01);
    EXPECT_NEAR(first.Y, second.Y, 0.01);
    // Panel 0 is held still; the third panel has no pairs and solves to zero.
    EXPECT_NEAR(first.X, 450, 0.01);
    EXPECT_EQ(panels[2]->Distortion.CoefficientsX(), std::vector<double>(8, 0.0));
    // The zero anchor does not become a zero normalising scale; 64 is what the panel ends up with.
    EXPECT_EQ(panels[2]->Distortion.NormScale(), 64);
}

TEST(OverlapAlignment, FewerThanEightPairsLeaveEveryPanelAtTheIdentity) {
    std::vector<std::shared_ptr<MosaicPanel>> panels{std::make_shared<MosaicPanel>(), std::make_shared<MosaicPanel>()};
    // Eight stars each, but only seven pairs can form within 8 pixels.
    std::vector<ProjectedStar> far = Grid(1, 1, 8);
    // Moves the last star from (438, 342) to (538, 342), more than 40 pixels from any star of the
    // other panel, so it cannot pair.
    far.back().X += 100;
    const std::vector<std::vector<ProjectedStar>> stars{Grid(0, 0, 8), far};
    const std::vector<PanelAnchor> anchors{{500, 400, 600}, {700, 400, 600}};
    FitJointOverlapDistortion(panels, stars, anchors, {});
    EXPECT_TRUE(panels[0]->Distortion.IsIdentity());
    EXPECT_TRUE(panels[1]->Distortion.IsIdentity());
}

struct WeightCase {
    std::string Name;
    double ResidualX;
    double ResidualY;
    double Weight;
};

class OverlapPairWeights : public testing::TestWithParam<WeightCase> {};

TEST_P(OverlapPairWeights, DropMismatchedStarsAndWeighTheRestByTheirResidual) {
    EXPECT_DOUBLE_EQ(OverlapPairWeight(GetParam().ResidualX, GetParam().ResidualY), GetParam().Weight);
}

// The values follow 1 / (1 + r²) for a residual of length r up to and including 4.5, and zero
// beyond: 4.5 gives 1 / 21.25, and (3, 3) gives 1 / 19. The limit applies to the length and not to
// each axis, so (3, -4) is dropped at length 5 although both parts are below 4.5.
INSTANTIATE_TEST_SUITE_P(
    Residuals, OverlapPairWeights,
    testing::Values(WeightCase{"Matched", 0, 0, 1}, WeightCase{"OnePixel", 1, 0, 0.5},
                    WeightCase{"FivePixels", 3, -4, 0}, WeightCase{"JustInside", 4.5, 0, 1 / 21.25},
                    WeightCase{"JustOutside", 0, -4.5001, 0}, WeightCase{"Diagonal", 3, 3, 1 / 19.0}),
    [](const testing::TestParamInfo<WeightCase>& info) { return info.param.Name; });

// The second star sits at the first plus (dx, dy). k only spreads the pairs out, so the offset is
// the same wherever the pair lies.
OverlapStarPair Pair(double dx, double dy, int k) {
    return OverlapStarPair{0, 1, 10.0 * k, 5.0 * k, 10.0 * k + dx, 5.0 * k + dy};
}

struct FilterCase {
    std::string Name;
    int Agreeing;
    int Stray;
    std::size_t Appended;
};

class OverlapPairFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(OverlapPairFilter, KeepsTheCandidatesNearTheMedianOffset) {
    std::vector<OverlapStarPair> candidates;
    for (int k = 0; k < GetParam().Agreeing; ++k) {
        // Offsets of 2, 2.1 and 2.2 in turn: close together but not identical, so the filter has
        // to allow some spread about the median.
        candidates.push_back(Pair(2 + 0.1 * (k % 3), -1, k));
    }
    for (int k = 0; k < GetParam().Stray; ++k) {
        // Scattered far from one another and from the agreeing offset.
        candidates.push_back(Pair(10 + 6.0 * k, 20 - 5.0 * k, 100 + k));
    }
    // One pair is already present, since the filter must append to the list and not replace it.
    std::vector<OverlapStarPair> pairs{Pair(0, 0, 999)};
    FilterAndAppendOverlapPairs(candidates, pairs);
    ASSERT_EQ(pairs.size(), 1 + GetParam().Appended);
    for (std::size_t k = 1; k < pairs.size(); ++k) {
        // Agreeing candidates were added before the strays, so the survivors are the first ones,
        // in their original order.
        EXPECT_EQ(pairs[k], candidates[k - 1]);
    }
}

// With nine agreeing and six strays the median of fifteen is the eighth value, (2.2, -1), which
// still lies in the agreeing group. Seven agreeing pairs are refused even without a stray, and
// with five among eight the median is good but too few pairs remain near it.
INSTANTIATE_TEST_SUITE_P(Cases, OverlapPairFilter,
                         testing::Values(FilterCase{"AllAgree", 12, 0, 12}, FilterCase{"SevenAreTooFew", 7, 0, 0},
                                         FilterCase{"NineAmongFewerStrays", 9, 6, 9},
                                         FilterCase{"FiveAgreeingAreTooFew", 5, 3, 0}),
                         [](const testing::TestParamInfo<FilterCase>& info) { return info.param.Name; });

TEST(OverlapAlignment, BoundsHoldThePanelWithAMarginAndFootprintsCountFromTheBottom) {
    MosaicLayout layout = Canvas();
    layout.Panels = TwoPanels(layout, CanvasStars(20), SimilarityTransform::Identity());
    UpdatePanelBounds(layout);
    const MosaicPanel& first = *layout.Panels[0];
    EXPECT_EQ(first.BoundsX0, 0);
    // Panel 0 ends at column 1199, so the margin is about 4 pixels. On its other sides the margin
    // would leave the canvas and is cut off at the edge. Panel 1 begins at 800 and mirrors this
    // with 796.
    EXPECT_NEAR(first.BoundsX1, 1203, 1);
    EXPECT_EQ(first.BoundsY0, 0);
    EXPECT_EQ(first.BoundsY1, CanvasHeight - 1);
    const MosaicPanel& second = *layout.Panels[1];
    EXPECT_NEAR(second.BoundsX0, 796, 1);
    EXPECT_EQ(second.BoundsX1, CanvasWidth - 1);
    ASSERT_EQ(first.Footprint.size(), 4u);
    EXPECT_NEAR(first.Footprint[0].X, 0, 0.01);
    // Footprint y is counted from the bottom, so the panel's first corner, at canvas row 0, comes
    // out as CanvasHeight - 1 = 999. Corner 2 is the opposite one, with y = 0.
    EXPECT_NEAR(first.Footprint[0].Y, CanvasHeight - 1, 0.01);
    EXPECT_NEAR(first.Footprint[2].X, PanelWidth - 1, 0.01);
    EXPECT_NEAR(first.Footprint[2].Y, 0, 0.01);
}

TEST(OverlapAlignment, CornersThatDoNotProjectCountAsTheCanvasOrigin) {
    MosaicLayout layout = Canvas();
    layout.CenterDec = 0;
    auto wide = std::make_shared<MosaicPanel>();
    wide->Width = 1000;
    wide->Height = 1000;
    // 108 arc seconds a pixel: a 30-degree field centred 80 degrees north of the canvas's tangent point, so its
    // northern corners lie beyond the reach of the projection.
    PlateSolution plate = PlateAt(layout, (CanvasWidth - 1) / 2.0, (CanvasHeight - 1) / 2.0, 1000, 1000, 108);
    // Only the declination is moved. The field reaches 15 degrees either side of 80, so its
    // northern edge passes the pole and lies more than 90 degrees from the tangent point.
    plate.DecDeg = 80;
    wide->Plate = plate;
    layout.Panels = {wide};
    UpdatePanelBounds(layout);
    EXPECT_EQ(wide->BoundsX0, 0);
    EXPECT_EQ(wide->BoundsY0, 0);
    ASSERT_EQ(wide->Footprint.size(), 4u);
    // A corner without a projection counts as canvas point (0, 0), which becomes (0, 999) once y
    // is counted from the bottom. The extra parentheses keep the macro from splitting the braces
    // at the comma.
    EXPECT_EQ(wide->Footprint[2], (PixelPoint{0, CanvasHeight - 1}));
}

} // namespace
