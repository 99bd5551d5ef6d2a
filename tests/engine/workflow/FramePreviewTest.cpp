/*
 * Checks that FramePreview::Draw gives exactly the curve and picture obtained by calling
 * Preview::Curve and then Preview::Render with the same options, and that its two overlays change
 * the picture. The frames are synthetic with fixed seeds, and both routes draw the same image
 * object, so results are compared for equality without a tolerance. Star shapes are set by the
 * tests and not measured from the pixels.
 */
#include "workflow/FramePreview.h"

#include "display/Preview.h"
#include "pictures/FitsImage.h"
#include "support/DisplayPrinters.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn {
namespace {

struct DrawCase {
    const char* Name;
    // Members a row does not name keep the defaults of FramePreview::Options, so ViewerDefaults
    // follows any change to them.
    FramePreview::Options Options;
};

class FramePreviewDraw : public ::testing::TestWithParam<DrawCase> {};

// The viewer's chain, written out: the curve at the display width, then the render through it.
TEST_P(FramePreviewDraw, FitsTheCurveAtTheDisplayWidthAndRendersThroughIt) {
    const auto frame =
        testing::MakeSyntheticFrame({.Width = 600,
                                     .Height = 400,
                                     .Seed = 3,
                                     .SkyLevel = 900,
                                     .ReadNoise = 8,
                                     .Stars = {{.X = 120, .Y = 90, .Flux = 40000, .Fwhm = 3.5, .Elongation = 1.6},
                                               {.X = 400, .Y = 300, .Flux = 60000, .Fwhm = 3}}});
    std::vector<Star> stars;
    for (const auto& star : frame.Stars) {
        // Every star gets ellipticity 0.3, which lies between the limits used in the table: above
        // 0.15 in MarksOnly, below 0.5 in SticksOnly.
        stars.push_back(
            Star{.X = star.X, .Y = star.Y, .Flux = star.Flux, .Fwhm = star.Fwhm, .WEllip = 0.3, .WAngle = 40});
    }
    const FramePreview::Options& options = GetParam().Options;
    const Stretch::Curve curve =
        Preview::Curve(frame.Image, options.Width, options.Strength, options.Black, options.White);
    // The constants 0.5 and 0 are not part of the options; Draw must use the same values or the
    // pictures differ.
    const PreviewImage expected = Preview::Render(frame.Image, stars, options.Width, options.EllipLimit, 0.5, 0,
                                                  options.Marks, options.Sticks, curve);

    const FramePreview::Drawn drawn = FramePreview::Draw(frame.Image, stars, options);
    // Compared on its own, so a failure shows whether the curve or the rendering went astray.
    EXPECT_EQ(drawn.Curve, curve);
    EXPECT_EQ(drawn.Picture, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FramePreviewDraw,
                         ::testing::Values(DrawCase{"ViewerDefaults", {.Width = 300}},
                                           DrawCase{"FullWidthHardStretch",
                                                    {.Width = 600, .Strength = 0.25, .Black = -1.5, .White = 0.02}},
                                           DrawCase{"MarksOnly", {.Width = 200, .EllipLimit = 0.15, .Marks = true}},
                                           DrawCase{"SticksOnly", {.Width = 200, .EllipLimit = 0.5, .Sticks = true}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FramePreview, MarksAndSticksDrawDifferentPictures) {
    const auto frame = testing::MakeSyntheticFrame({.Width = 300,
                                                    .Height = 200,
                                                    .Seed = 4,
                                                    .SkyLevel = 900,
                                                    .Stars = {{.X = 150, .Y = 100, .Flux = 50000, .Elongation = 2}}});
    const std::vector<Star> stars{Star{.X = 150, .Y = 100, .Flux = 50000, .Fwhm = 3, .WEllip = 0.5, .WAngle = 30}};
    const auto marks = FramePreview::Draw(frame.Image, stars, {.Width = 300, .Marks = true}).Picture;
    const auto sticks = FramePreview::Draw(frame.Image, stars, {.Width = 300, .Sticks = true}).Picture;
    const auto plain = FramePreview::Draw(frame.Image, stars, {.Width = 300}).Picture;
    EXPECT_NE(marks, plain);
    EXPECT_NE(sticks, plain);
    // Needed besides the two checks above: if both flags drew the same overlay, each picture would
    // still differ from the plain one.
    EXPECT_NE(marks, sticks);
}

} // namespace
} // namespace halvorn
