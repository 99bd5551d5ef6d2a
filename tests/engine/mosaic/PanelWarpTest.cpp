#include "mosaic/PanelWarp.h"

#include "common/OperationErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;

namespace {

constexpr double ArcsecRad = std::numbers::pi / (180.0 * 3600.0);
constexpr int Side = 300;

std::vector<float> Ramp(int width, int height) {
    std::vector<float> plane(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            plane[static_cast<std::size_t>(y) * width + x] = static_cast<float>(1 + 0.01 * x + 0.02 * y);
        }
    }
    return plane;
}

TEST(PanelWarp, SamplesKeepARampAndRefuseWindowsWithMissingData) {
    std::vector<float> plane = Ramp(20, 20);
    EXPECT_FLOAT_EQ(SampleLanczos3(plane, 20, 20, 7, 9), plane[9 * 20 + 7]);
    EXPECT_NEAR(SampleLanczos3(plane, 20, 20, 7.5, 9.25), 1 + 0.075 + 0.185, 1e-3);
    // Near the edge: bilinear.
    EXPECT_NEAR(SampleLanczos3(plane, 20, 20, 0.5, 0.5), 1 + 0.005 + 0.01, 1e-6);
    EXPECT_NEAR(SampleLanczos3(plane, 20, 20, 19, 19), plane[19 * 20 + 19], 1e-6);
    plane[12 * 20 + 10] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(SampleLanczos3(plane, 20, 20, 8.5, 9.5))); // the window reaches (10, 12)
    EXPECT_FALSE(std::isnan(SampleLanczos3(plane, 20, 20, 5.5, 9.5)));
}

TEST(PanelWarp, RingingBesideABrightStarIsHeldAtTheSky) {
    std::vector<float> plane(20 * 20, 1.0f);
    plane[10 * 20 + 10] = 1000;
    // Between the star and its neighbour the kernel's negative lobe would pull the sky far below 1.
    for (const double x : {11.5, 12.3, 8.7}) {
        EXPECT_GE(SampleLanczos3(plane, 20, 20, x, 10.0), 0.98f) << x;
    }
}

struct Fixture {
    MosaicLayout Layout;
    std::shared_ptr<MosaicPanel> Panel = std::make_shared<MosaicPanel>();
    std::vector<float> Plane = Ramp(Side, Side);

    Fixture() {
        Layout.CenterRa = 2;
        Layout.CenterDec = 0.3;
        Layout.Scale = ArcsecRad;
        Layout.Width = Side;
        Layout.Height = Side;
        Panel->Width = Side;
        Panel->Height = Side;
        const SkyPoint centre = Layout.MosaicPixelToSky((Side - 1) / 2.0, (Side - 1) / 2.0);
        Panel->Plate = PlateSolution{.RaDeg = centre.Ra * 180 / std::numbers::pi,
                                     .DecDeg = centre.Dec * 180 / std::numbers::pi,
                                     .PixelScaleArcsec = 1,
                                     .SensorWidth = Side,
                                     .SensorHeight = Side,
                                     .CdXX = -ArcsecRad,
                                     .CdYY = ArcsecRad};
        Panel->BoundsX1 = Side - 1;
        Panel->BoundsY1 = Side - 1;
    }

    WarpedPanel Warp(const SourceRect& rect, double feather) const {
        const std::vector<std::span<const float>> planes{Plane};
        return WarpPanelToCanvas(Panel, planes, Layout, feather, rect, {});
    }
};

TEST(PanelWarp, APanelOnItsOwnGridKeepsItsPixelsWithARaisedCosineEdge) {
    const Fixture fixture;
    // A 200-pixel rectangle with feather 0.5 (held to 0.45): L = 90.
    const WarpedPanel warped = fixture.Warp({50, 50, 250, 250}, 0.5);
    ASSERT_EQ(warped.Width, Side);
    const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * Side + x; };
    EXPECT_NEAR(warped.Planes[0][at(150, 150)], fixture.Plane[at(150, 150)], 1e-4);
    EXPECT_NEAR(warped.Weight[at(150, 150)], 1, 1e-6);
    // 9 pixels inside the edge: 0.5 - 0.5 cos(0.1 pi).
    EXPECT_NEAR(warped.Weight[at(59, 150)], 0.5 - 0.5 * std::cos(0.1 * std::numbers::pi), 1e-3);
    EXPECT_EQ(warped.Weight[at(40, 150)], 0);
    EXPECT_TRUE(std::isnan(warped.Planes[0][at(40, 150)]));
    EXPECT_EQ(warped.Weight[at(50, 150)], 0); // on the edge itself: no distance inside
}

TEST(PanelWarp, AFileThatChangedSizeFailsInsteadOfBeingReadPastItsEnd) {
    Fixture fixture;
    fixture.Plane.resize(100);
    EXPECT_THROW(fixture.Warp({0, 0, Side - 1, Side - 1}, 0.2), InvalidData);
}

TEST(PanelWarp, AStopEndsTheWarp) {
    const Fixture fixture;
    std::stop_source stop;
    stop.request_stop();
    const std::vector<std::span<const float>> planes{fixture.Plane};
    EXPECT_THROW(
        WarpPanelToCanvas(fixture.Panel, planes, fixture.Layout, 0.2, {0, 0, Side - 1, Side - 1}, stop.get_token()),
        Cancelled);
}

} // namespace
