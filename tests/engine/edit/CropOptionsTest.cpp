/*
 * Pins down how a stored crop, with its fractions, aspect index, trim flag and angle, becomes
 * whole pixels, and how CropOptions compares, hashes and prints. FullFrame, Turned and AutoTrimmed
 * build the inputs. A table of ResolveCase rows feeds one parameterised test that calls Resolve
 * and checks the angle and whichever fields the row fixes. The plain tests after it take the
 * limits one at a time: smallest picture, smallest rotation, thinnest intersection.
 */
#include "edit/CropOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace halvorn {
namespace {

constexpr int Any = -1; // a rectangle field the row does not pin down

// CropOptions{} is not a full frame, because trimming is on by default, so the rectangle, aspect
// and trim flag are spelled out here.
CropOptions FullFrame() {
    return CropOptions{.X = 0, .Y = 0, .Width = 1, .Height = 1, .AspectIndex = 0, .AutoTrim = false};
}

CropOptions Turned(double degrees) {
    CropOptions options = FullFrame();
    options.RotationDegrees = degrees;
    return options;
}

struct ResolveCase {
    const char* Name;
    CropOptions Options;
    int PictureWidth;
    int PictureHeight;
    std::optional<AutoCropBounds> Bounds;
    double Angle;
    int X, Y, Width, Height;
    // Set both centres or neither: the test looks at CenterX alone to decide, and a NaN CenterY
    // would then fail its comparison.
    double CenterX = NAN; // NaN: not pinned down
    double CenterY = NAN;
};

class CropResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(CropResolve, GivesThePixelCrop) {
    const ResolveCase& c = GetParam();
    const ResolvedCrop crop = c.Options.Resolve(c.PictureWidth, c.PictureHeight, c.Bounds);
    EXPECT_DOUBLE_EQ(crop.Angle, c.Angle);
    // Only the first entry names std::tuple; the braced ones after it take their type from it.
    for (const auto& [expected, actual, name] : {std::tuple{c.X, crop.X, "X"},
                                                 {c.Y, crop.Y, "Y"},
                                                 {c.Width, crop.Width, "Width"},
                                                 {c.Height, crop.Height, "Height"}}) {
        if (expected != Any) {
            EXPECT_EQ(actual, expected) << name;
        }
    }
    if (!std::isnan(c.CenterX)) {
        EXPECT_DOUBLE_EQ(crop.CenterX, c.CenterX);
        EXPECT_DOUBLE_EQ(crop.CenterY, c.CenterY);
    }
    if (std::abs(crop.Angle) < 0.001) { // an unturned crop lies inside the picture
        EXPECT_GE(crop.X, 0);
        EXPECT_GE(crop.Y, 0);
        EXPECT_LE(crop.X + crop.Width, c.PictureWidth);
        EXPECT_LE(crop.Y + crop.Height, c.PictureHeight);
    }
}

CropOptions AutoTrimmed(int aspect, bool transposed) {
    return CropOptions{.AspectIndex = aspect, .AutoTrim = true, .Transposed90 = transposed};
}

// Square: a side of 3900 fits the bounds, so X = 100 + (5800 - 3900) / 2 = 1050. Transposed: 3000
// wide gives 1687.5 high, cut to 1687, centred at 500 and 656. Over the edge: 0.9 of 100 starts at
// 90, but a width of 50 must end by 100, so the crop moves back to 50 and keeps its size.
// GoogleTest needs the row names unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    , CropResolve,
    ::testing::Values(
        ResolveCase{"FullFrame", FullFrame(), 6000, 4000, std::nullopt, 0, 0, 0, 6000, 4000, 3000, 2000},
        ResolveCase{"SquareInTheBounds", AutoTrimmed(2, false), 6000, 4000, AutoCropBounds{100, 50, 5800, 3900}, 0,
                    1050, 50, 3900, 3900},
        ResolveCase{"TransposedWide", AutoTrimmed(5, true), 4000, 3000, AutoCropBounds{0, 0, 4000, 3000}, 0, 500, 656,
                    3000, 1687},
        ResolveCase{"AlmostAFullTurn", Turned(359.96), 6000, 4000, std::nullopt, 0, 0, 0, 6000, 4000},
        ResolveCase{"JustPastHalfATurn", Turned(-180.00001), 6000, 4000, std::nullopt, 180, Any, Any, Any, Any},
        ResolveCase{"TwoTurnsAndFive", Turned(725), 6000, 4000, std::nullopt, 5, Any, Any, Any, Any},
        ResolveCase{"StoredRectangleOverTheEdge",
                    CropOptions{.X = 0.9, .Y = 0.95, .Width = 0.5, .Height = 0.5, .AspectIndex = 0, .AutoTrim = false},
                    100, 60, std::nullopt, 0, 50, 30, 50, 30},
        ResolveCase{"SmallestPicture", FullFrame(), 16, 16, std::nullopt, 0, 0, 0, 16, 16}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CropOptions, PicturesUnder16PixelsAreRefusedClearly) {
    EXPECT_THAT([] { FullFrame().Resolve(15, 400); },
                ::testing::ThrowsMessage<std::invalid_argument>(
                    ::testing::StrEq("The picture is too small to crop: at least 16 × 16 pixels are needed.")));
}

// A turn of 0.04 degrees still counts as none, while 0.05 is already a rotation. The aspect index
// matters too, even with the rectangle untouched.
TEST(CropOptions, FullFrameToleratesRotationsUnderAFiftiethOfADegree) {
    EXPECT_TRUE(FullFrame().IsFullFrame());
    EXPECT_TRUE(Turned(0.04).IsFullFrame());
    EXPECT_FALSE(Turned(0.05).IsFullFrame());
    EXPECT_FALSE(CropOptions{}.IsFullFrame()); // the workflow's default trims
    CropOptions square = FullFrame();
    square.AspectIndex = 2;
    EXPECT_FALSE(square.IsFullFrame());
}

// Index 1 is the picture's own ratio, 3000 / 2000 = 1.5, and gives 0 for a zero height instead of
// dividing by it. Index 9 also gives 0.
TEST(CropOptions, AspectTable) {
    EXPECT_DOUBLE_EQ(CropOptions::AspectRatioOf(1, 3000, 2000), 1.5);
    EXPECT_DOUBLE_EQ(CropOptions::AspectRatioOf(1, 3000, 0), 0);
    EXPECT_DOUBLE_EQ(CropOptions::AspectRatioOf(8, 1, 1), 0.5625);
    EXPECT_DOUBLE_EQ(CropOptions::AspectRatioOf(9, 1, 1), 0);
}

// An overlap needs 64 pixels: from 937 to 1000 leaves 63 and the crop stays, from 936 leaves
// exactly 64 and is taken.
TEST(CropOptions, IntersectionsTooThinOrPastThePictureKeepTheCrop) {
    const AutoCropBounds crop{0, 0, 1000, 800};
    EXPECT_EQ(CropOptions::IntersectBounds(crop, {937, 0, 500, 800}, 2000, 2000), crop); // 63 wide
    EXPECT_EQ(CropOptions::IntersectBounds(crop, {936, 0, 500, 800}, 2000, 2000), (AutoCropBounds{936, 0, 64, 800}));
    EXPECT_EQ(CropOptions::IntersectBounds(crop, {100, 100, 2000, 2000}, 2000, 2000),
              (AutoCropBounds{100, 100, 900, 700}));
    // The picture ends less than 64 pixels past the corner: kept rather than refused.
    EXPECT_EQ(CropOptions::IntersectBounds({0, 0, 1000, 1000}, {900, 0, 1000, 1000}, 950, 1000),
              (AutoCropBounds{0, 0, 1000, 1000}));
}

// NaN never equals itself under ==, so records holding one need their own comparison, and equal
// records must hash alike.
TEST(CropOptions, RecordsCompareWithNaNAndPrintTheirFlags) {
    CropOptions a = FullFrame();
    a.X = NAN;
    CropOptions b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    b.Transposed90 = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(FullFrame().ToString(), "CropOptions { X = 0, Y = 0, Width = 1, Height = 1, RotationDegrees = 0, "
                                      "AspectIndex = 0, AutoTrim = False, Transposed90 = False, HasRotation = False, "
                                      "IsFullFrame = True }");
}

} // namespace
} // namespace halvorn
