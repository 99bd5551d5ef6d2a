#include "mosaic/PanelSourceGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace halvorn;

namespace {

constexpr double ArcsecRad = std::numbers::pi / (180.0 * 3600.0);
constexpr int PanelWidth = 900;
constexpr int PanelHeight = 600;

struct GridCase {
    std::string Name;
    double ScaleArcsec = 1; // the panel's and the canvas's pixel scale
    double RotationDeg = 0; // the panel turned against the canvas
    double OffsetX = 0;     // the panel's centre from the canvas's tangent point, canvas pixels
    double OffsetY = 0;
    MosaicProjection Projection = MosaicProjection::GnomonicTan;
    double DistortionScale = 0;  // times a smooth shift of a few pixels
    double DistortionNorm = 450; // the distortion's half-size: its basis is held beyond 1.6 of it
    bool AllInterpolated = true; // no cell needs tracing pixel by pixel
};

void PrintTo(const GridCase& c, std::ostream* out) {
    *out << c.Name;
}

// A panel laid on a canvas of its own scale, its canvas rectangle reaching 40 pixels past its sides so that the
// panel's edges lie inside the grid.
struct Scene {
    MosaicLayout Layout;
    MosaicPanel Panel;
    int X0 = 0;
    int Y0 = 0;
    int Width = PanelWidth + 80;
    int Height = PanelHeight + 80;

    explicit Scene(const GridCase& c) {
        const double scale = c.ScaleArcsec * ArcsecRad;
        Layout.CenterRa = 2;
        Layout.CenterDec = 0.3;
        Layout.Scale = scale;
        Layout.Width = 8000;
        Layout.Height = 8000;
        Layout.Projection = c.Projection;
        const double centreX = (Layout.Width - 1) / 2.0 + c.OffsetX;
        const double centreY = (Layout.Height - 1) / 2.0 + c.OffsetY;
        const SkyPoint centre = Layout.MosaicPixelToSky(centreX, centreY);
        const double turn = c.RotationDeg * std::numbers::pi / 180;
        Panel.Width = PanelWidth;
        Panel.Height = PanelHeight;
        Panel.Plate = PlateSolution{.RaDeg = centre.Ra * 180 / std::numbers::pi,
                                    .DecDeg = centre.Dec * 180 / std::numbers::pi,
                                    .PixelScaleArcsec = c.ScaleArcsec,
                                    .SensorWidth = PanelWidth,
                                    .SensorHeight = PanelHeight,
                                    .CdXX = -scale * std::cos(turn),
                                    .CdXY = scale * std::sin(turn),
                                    .CdYX = scale * std::sin(turn),
                                    .CdYY = scale * std::cos(turn)};
        if (c.DistortionScale != 0) {
            std::vector<double> xs{0.5, 1.2, -0.4, 0.3, 0.2, -0.1, 0.05, 0.02};
            std::vector<double> ys{-0.3, 0.2, 0.9, -0.2, 0.1, 0.3, -0.04, 0.03};
            for (double& value : xs) {
                value *= c.DistortionScale;
            }
            for (double& value : ys) {
                value *= c.DistortionScale;
            }
            Panel.Distortion = PanelDistortionWarp(xs, ys, centreX, centreY, c.DistortionNorm);
        }
        X0 = static_cast<int>(centreX) - Width / 2;
        Y0 = static_cast<int>(centreY) - Height / 2;
    }
};

class PanelSourceGridCases : public testing::TestWithParam<GridCase> {};

// Every pixel of the rectangle, its edges and the panel's own edges inside it, reads within a hundredth of a panel
// pixel of where the exact trace puts it, and nowhere where the trace finds no place.
TEST_P(PanelSourceGridCases, EveryPixelReadsWithinAHundredthOfAPixelOfTheExactTrace) {
    const GridCase& c = GetParam();
    const Scene scene(c);
    const PanelSourceGrid grid(scene.Panel, scene.Layout, scene.X0, scene.Y0, scene.Width, scene.Height);
    double worst = 0;
    int placed = 0;
    for (int row = 0; row < scene.Height; ++row) {
        for (int column = 0; column < scene.Width; ++column) {
            const std::optional<PixelPoint> exact = grid.Trace(scene.X0 + column, scene.Y0 + row);
            const std::optional<PixelPoint> read = grid.At(column, row);
            ASSERT_EQ(read.has_value(), exact.has_value()) << "at " << column << ", " << row;
            if (exact) {
                ++placed;
                worst = std::max({worst, std::abs(read->X - exact->X), std::abs(read->Y - exact->Y)});
            }
        }
    }
    EXPECT_EQ(placed, scene.Width * scene.Height);
    EXPECT_LE(worst, 0.01);
    if (c.AllInterpolated) {
        EXPECT_EQ(grid.ExactCellCount(), 0);
    } else {
        EXPECT_GT(grid.ExactCellCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PanelSourceGridCases,
    testing::Values(GridCase{.Name = "NarrowFieldAtTheTangentPoint", .ScaleArcsec = 1.2},
                    GridCase{.Name = "NarrowFieldTurnedAndDistorted",
                             .ScaleArcsec = 1.2,
                             .RotationDeg = 33,
                             .OffsetX = 2500,
                             .OffsetY = -1800,
                             .DistortionScale = 3},
                    GridCase{.Name = "WideFieldFarFromTheTangentPoint",
                             .ScaleArcsec = 30,
                             .RotationDeg = -70,
                             .OffsetX = 3500,
                             .OffsetY = 3000,
                             .DistortionScale = 2},
                    GridCase{.Name = "WideFieldStereographic",
                             .ScaleArcsec = 30,
                             .RotationDeg = 12,
                             .OffsetX = -3000,
                             .OffsetY = 2000,
                             .Projection = MosaicProjection::Stereographic,
                             .DistortionScale = 1},
                    // A strong distortion over a small half-size is held at 1.6 of it inside the rectangle: the
                    // field bends there, and the cells across the bend are traced pixel by pixel.
                    GridCase{.Name = "DistortionHeldInsideTheRectangle",
                             .ScaleArcsec = 1.2,
                             .DistortionScale = 40,
                             .DistortionNorm = 200,
                             .AllInterpolated = false}),
    [](const testing::TestParamInfo<GridCase>& info) { return info.param.Name; });

// A rectangle of one pixel, or one row, is a single cell and reads the exact trace at its nodes.
TEST(PanelSourceGrid, ARectangleOfOnePixelOrOneRowReadsTheExactTrace) {
    const Scene scene(GridCase{.Name = "small", .ScaleArcsec = 1.2, .DistortionScale = 1});
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{37, 1}, std::pair{1, 20}}) {
        const PanelSourceGrid grid(scene.Panel, scene.Layout, scene.X0, scene.Y0, width, height);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const std::optional<PixelPoint> exact = grid.Trace(scene.X0 + column, scene.Y0 + row);
                const std::optional<PixelPoint> read = grid.At(column, row);
                ASSERT_TRUE(exact && read);
                EXPECT_NEAR(read->X, exact->X, 0.01) << width << " x " << height << " at " << column << ", " << row;
                EXPECT_NEAR(read->Y, exact->Y, 0.01) << width << " x " << height << " at " << column << ", " << row;
            }
        }
    }
}

} // namespace
