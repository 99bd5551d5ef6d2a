/*
 * Checks the warp of a mosaic panel onto the canvas: first the Lanczos sampler alone, then the
 * whole warp with its edge weights. Fixture lays a panel on a canvas of equal size and scale, so
 * expected pixels can be read straight from the source plane. The strictest test turns the canvas
 * and compares the warped pixels with PlainLanczos3, read at the positions a PanelSourceGrid
 * gives. A plane of the wrong size and a requested stop must both end in an exception.
 */
#include "mosaic/PanelWarp.h"

#include "common/OperationErrors.h"
#include "mosaic/PanelSourceGrid.h"
#include "stacking/Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;

namespace {

constexpr double ArcsecRad = std::numbers::pi / (180.0 * 3600.0);
constexpr int Side = 300;

// A plane linear in x and y is given back by interpolation between its pixels, so the expected
// value at a fractional position is the formula itself: (7.5, 9.25) gives 1 + 0.075 + 0.185 =
// 1.26.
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
    // At x = 5.5 the window covers columns 3 to 8, so the hole in column 10 stays out of it.
    EXPECT_FALSE(std::isnan(SampleLanczos3(plane, 20, 20, 5.5, 9.5)));
}

TEST(PanelWarp, RingingBesideABrightStarIsHeldAtTheSky) {
    std::vector<float> plane(20 * 20, 1.0f);
    plane[10 * 20 + 10] = 1000;
    // Between the star and its neighbour the kernel's negative lobe would pull the sky far below 1.
    for (const double x : {11.5, 12.3, 8.7}) {
        // At x = 11.5 the four nearest pixels lie in columns 11 and 12 and are all 1, so the
        // result may not fall below 0.98 of that.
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
        // The plate is centred on the sky point under the canvas's middle, so canvas pixel (x, y)
        // falls on panel pixel (x, y) as long as the layout is not rotated.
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
        // The spans only view Plane, so a test may change or shorten it before calling Warp.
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
    // The centre lies 100 pixels from the nearest edges, beyond L = 90, so its weight is full.
    EXPECT_NEAR(warped.Weight[at(150, 150)], 1, 1e-6);
    // 9 pixels inside the edge: 0.5 - 0.5 cos(0.1 pi).
    EXPECT_NEAR(warped.Weight[at(59, 150)], 0.5 - 0.5 * std::cos(0.1 * std::numbers::pi), 1e-3);
    EXPECT_EQ(warped.Weight[at(40, 150)], 0);
    EXPECT_TRUE(std::isnan(warped.Planes[0][at(40, 150)]));
    EXPECT_EQ(warped.Weight[at(50, 150)], 0); // on the edge itself: no distance inside
}

// The sampler written out plainly: each sample checked as it is read, the table row by std::lround.
float PlainLanczos3(std::span<const float> plane, int width, double x, double y) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iy = static_cast<std::int64_t>(fy);
    const auto& wx = Resampler::Weights()[static_cast<std::size_t>(std::lround((x - fx) * Resampler::TableSteps))];
    const auto& wy = Resampler::Weights()[static_cast<std::size_t>(std::lround((y - fy) * Resampler::TableSteps))];
    const auto at = [&](std::int64_t column, std::int64_t row) {
        return plane[static_cast<std::size_t>(row * width + column)];
    };
    double value = 0;
    for (int j = 0; j < 6; ++j) {
        double row = 0;
        for (int k = 0; k < 6; ++k) {
            const float sample = at(ix + k - 2, iy + j - 2);
            if (!std::isfinite(sample)) {
                return std::numeric_limits<float>::quiet_NaN();
            }
            row += wx[k] * sample;
        }
        value += wy[j] * row;
    }
    // The floor against ringing: a sum below 0.98 of the smallest of the four surrounding pixels
    // is replaced by that pixel.
    const float nearest = std::min({at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1)});
    return static_cast<float>(value < 0.98 * nearest ? nearest : value);
}

// Any two NaNs count as equal, whatever their payload; otherwise the bytes decide, so 0 and -0
// differ although == would accept them.
bool SameBits(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// A rotated, shifted canvas with holes in the panel: every canvas pixel must hold what the plain sampler reads at
// the grid's source position, bit for bit, holes and edge weights included. A faster sampler must not change the
// mosaic by a single bit.
TEST(PanelWarp, TheWarpIsThePlainSamplerAtEveryCanvasPixelBitForBit) {
    Fixture fixture;
    fixture.Layout.Rotation = 0.3;
    fixture.Panel->BoundsX0 = -7;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(0, 0.5f);
    std::uniform_int_distribution<int> spot(0, Side * Side - 1);
    // Noise on the ramp makes a wrong column, row or weight show, where a smooth plane could hide
    // it.
    for (float& value : fixture.Plane) {
        value += noise(random);
    }
    for (int i = 0; i < 40; ++i) {
        fixture.Plane[static_cast<std::size_t>(spot(random))] = std::numeric_limits<float>::quiet_NaN();
    }
    fixture.Plane[static_cast<std::size_t>(spot(random))] = std::numeric_limits<float>::infinity();
    // The rectangle leaves just enough margin for the window: y above 2 starts it at row 0 or
    // later, and y below 297 ends it at row 299 at the latest, the panel's last.
    const SourceRect rect{3.5, 2, Side - 5.25, Side - 3};
    const WarpedPanel warped = fixture.Warp(rect, 0.2);
    // Built over the result's own origin and size, so column and row mean the same in both and
    // positions are interpolated over the same rectangle.
    const PanelSourceGrid grid(*fixture.Panel, fixture.Layout, warped.X0, warped.Y0, warped.Width, warped.Height);
    int sampled = 0;
    int holes = 0;
    for (int row = 0; row < warped.Height; ++row) {
        for (int column = 0; column < warped.Width; ++column) {
            const std::size_t index = static_cast<std::size_t>(row) * warped.Width + column;
            const std::optional<PixelPoint> source = grid.At(column, row);
            float expected = std::numeric_limits<float>::quiet_NaN();
            if (source && std::min({source->X - rect.X0, rect.X1 - source->X, source->Y - rect.Y0,
                                    rect.Y1 - source->Y}) > PanelSourceGrid::Tolerance) {
                // Inside the rectangle the window never leaves the panel.
                expected = PlainLanczos3(fixture.Plane, Side, source->X, source->Y);
                ++(std::isfinite(expected) ? sampled : holes);
            }
            ASSERT_TRUE(SameBits(warped.Planes[0][index], expected)) << column << ", " << row;
            EXPECT_EQ(warped.Weight[index] > 0, std::isfinite(expected)) << column << ", " << row;
        }
    }
    // These counts keep the test from passing on a nearly empty result. One hole spoils the six by
    // six windows around it, about 36 canvas pixels at this scale, so some 40 holes should give
    // well over 360.
    EXPECT_GT(sampled, Side * Side / 2);
    EXPECT_GT(holes, 40 * 9);
}

TEST(PanelWarp, AFileThatChangedSizeFailsInsteadOfBeingReadPastItsEnd) {
    Fixture fixture;
    // The panel still declares 300 x 300 pixels, 90000 values, while the plane now holds 100.
    fixture.Plane.resize(100);
    EXPECT_THROW(fixture.Warp({0, 0, Side - 1, Side - 1}, 0.2), InvalidData);
}

TEST(PanelWarp, AStopEndsTheWarp) {
    const Fixture fixture;
    std::stop_source stop;
    // Requested before the call, and passed directly because Fixture::Warp hands over an empty
    // token that can never stop.
    stop.request_stop();
    const std::vector<std::span<const float>> planes{fixture.Plane};
    EXPECT_THROW(
        WarpPanelToCanvas(fixture.Panel, planes, fixture.Layout, 0.2, {0, 0, Side - 1, Side - 1}, stop.get_token()),
        Cancelled);
}

} // namespace
