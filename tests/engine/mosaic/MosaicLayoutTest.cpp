/*
 * Checks the mapping between mosaic pixels and the sky in both directions, using one canvas whose
 * projection, rotation and declination vary by case. The parameterised tests cover round trips and
 * scale; the others fix the axis directions, the field of view and a point that cannot be
 * projected.
 */
#include "mosaic/MosaicLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace halvorn;

namespace {

constexpr double ArcsecRad = std::numbers::pi / (180.0 * 3600.0);

struct LayoutCase {
    std::string Name;
    MosaicProjection Projection;
    double RotationDeg;
    double DecDeg;
};

class MosaicLayoutProjection : public testing::TestWithParam<LayoutCase> {};

MosaicLayout LayoutOf(const LayoutCase& row) {
    MosaicLayout layout;
    layout.CenterRa = 1.2;
    layout.CenterDec = row.DecDeg * std::numbers::pi / 180;
    layout.Scale = 2 * ArcsecRad;
    layout.Rotation = row.RotationDeg * std::numbers::pi / 180;
    layout.Width = 4000;
    layout.Height = 3000;
    layout.Projection = row.Projection;
    return layout;
}

TEST_P(MosaicLayoutProjection, TangentPointIsTheCanvasCentreAndPixelsRoundTrip) {
    const MosaicLayout layout = LayoutOf(GetParam());
    const std::optional<PixelPoint> centre = layout.SkyToMosaicPixel(layout.CenterRa, layout.CenterDec);
    // Whole coordinates are pixel centres, so 4000 columns run from 0 to 3999 and their middle is
    // 1999.5.
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->X, 1999.5, 1e-9);
    EXPECT_NEAR(centre->Y, 1499.5, 1e-9);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {3999, 2999}, {100.25, 2500.75}}) {
        const SkyPoint sky = layout.MosaicPixelToSky(x, y);
        const std::optional<PixelPoint> back = layout.SkyToMosaicPixel(sky.Ra, sky.Dec);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->X, x, 1e-6);
        EXPECT_NEAR(back->Y, y, 1e-6);
    }
}

TEST_P(MosaicLayoutProjection, OnePixelStepIsOneScaleOnTheSky) {
    const MosaicLayout layout = LayoutOf(GetParam());
    const SkyPoint a = layout.MosaicPixelToSky(1999.5, 1499.5);
    const SkyPoint b = layout.MosaicPixelToSky(2000.5, 1499.5);
    // The cosine of so small an angle differs from 1 by only about 5e-11, so acos loses digits to
    // rounding; the tolerance of 1e-4 leaves room for that.
    const double separation =
        std::acos(std::sin(a.Dec) * std::sin(b.Dec) + std::cos(a.Dec) * std::cos(b.Dec) * std::cos(a.Ra - b.Ra));
    EXPECT_NEAR(separation / layout.Scale, 1, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, MosaicLayoutProjection,
                         testing::Values(LayoutCase{"Tan", MosaicProjection::GnomonicTan, 0, 30},
                                         LayoutCase{"TanTurned", MosaicProjection::GnomonicTan, 37, -60},
                                         LayoutCase{"Stereographic", MosaicProjection::Stereographic, 200, 10}),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.Name; });

TEST(MosaicLayout, NorthIsUpAndEastLeftWithoutRotation) {
    const MosaicLayout layout = LayoutOf({"", MosaicProjection::GnomonicTan, 0, 0});
    // At declination 0 a step in right ascension is a true angle on the sky, so 200 arcseconds at
    // 2 per pixel make 100 pixels. Elsewhere it would shrink with the cosine of the declination.
    const std::optional<PixelPoint> east = layout.SkyToMosaicPixel(layout.CenterRa + 100 * 2 * ArcsecRad, 0);
    const std::optional<PixelPoint> north = layout.SkyToMosaicPixel(layout.CenterRa, 100 * 2 * ArcsecRad);
    ASSERT_TRUE(east && north);
    EXPECT_NEAR(east->X, 1999.5 - 100, 1e-3);
    // North increases Y, so row 0 is the southern edge here.
    EXPECT_NEAR(north->Y, 1499.5 + 100, 1e-3);
}

TEST(MosaicLayout, FieldOfViewAndFailedProjection) {
    const MosaicLayout layout = LayoutOf({"", MosaicProjection::GnomonicTan, 0, 0});
    EXPECT_NEAR(layout.FovWidthDeg(), 4000 * 2 / 3600.0, 1e-12);
    EXPECT_NEAR(layout.FovHeightDeg(), 3000 * 2 / 3600.0, 1e-12);
    // Half a turn away on the equator is the point opposite the tangent point, which a gnomonic
    // projection cannot show.
    EXPECT_FALSE(layout.SkyToMosaicPixel(layout.CenterRa + std::numbers::pi, 0));
}

} // namespace
