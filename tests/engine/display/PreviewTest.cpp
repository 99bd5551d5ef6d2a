/*
 * Checks the preview renderer on small frames built in memory, comparing bytes, levels or corners
 * with values worked out by hand. MonoFrame makes a grey frame from a formula, ColourCube one with
 * three colour planes, and RedMosaic one with a colour filter pattern. RenderWith sends them
 * through Preview::Render with fixed settings, and PixelAt, StarPixel and IsGrey read the result.
 * Frame row 0 is the bottom of the picture while image row 0 is the top, so expected rows count
 * down from Height - 1. The last test reads real frames from a shared folder and is skipped when
 * that folder is not available.
 */
#include "display/Preview.h"

#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "support/DisplayPrinters.h"
#include "support/Process.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace halvorn {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A curve that shows value v as level v / maximum.
Stretch::Curve LinearCurve(double maximum) {
    // With black at 0, white at 1 and the midtone at one half the curve stays straight, so
    // expected bytes are 255 x v / maximum: with a maximum of 1000, the value 500 gives 127.5,
    // which rounds to 128.
    return {.Maximum = maximum, .Black = 0, .Midtone = 0.5, .White = 1};
}

// Planes stays empty and the header has no pattern card, so such a frame renders grey. The
// callback gets frame coordinates, with y = 0 at the bottom of the picture.
FitsImage MonoFrame(int width, int height, const std::function<float(int, int)>& value) {
    FitsImage frame;
    frame.Width = width;
    frame.Height = height;
    frame.Header = MakeCaseInsensitiveHeader();
    // The width is widened before the multiplication, so the product is not formed in int.
    frame.Data = FloatBuffer(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            frame.Data[static_cast<std::size_t>(y) * width + x] = value(x, y);
        }
    }
    return frame;
}

// The fields stand in the byte order of PreviewImage::Pixels, and PixelAt fills them by position,
// so reordering them would swap colours without a compile error.
struct Bgra {
    int Blue = 0;
    int Green = 0;
    int Red = 0;
    int Alpha = 0;
    bool operator==(const Bgra&) const = default;
};

// Rows are packed without padding, four bytes to a pixel, and row 0 is the top. Nothing is
// range-checked: column and row must lie inside the image.
Bgra PixelAt(const PreviewImage& image, int column, int row) {
    const std::uint8_t* pixel = image.Pixels.data() + 4 * (static_cast<std::size_t>(row) * image.Width + column);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// The 0.1 and -2.8 are repeated in the tests' direct calls to Preview::Curve.
// AutomaticCurveIsBuiltFromTheDataPlaneAtThreeTimesTheBin compares a render from each, so both
// places must change together.
PreviewImage RenderWith(const FitsImage& frame, std::span<const Star> stars, int displayWidth,
                        const std::optional<Stretch::Curve>& curve = std::nullopt, bool marks = false,
                        bool sticks = false) {
    // Render takes marks and sticks before the curve, while this wrapper takes the curve first
    // because more tests set it.
    return Preview::Render(frame, stars, displayWidth, 0.15, 0.1, -2.8, marks, sticks, curve);
}

// A pixel that is not fully opaque also makes this false, and one coloured pixel is enough. Tests
// therefore use it to show that no mark or stick was drawn as well as that a frame has no colour.
bool IsGrey(const PreviewImage& image) {
    for (int row = 0; row < image.Height; ++row) {
        for (int column = 0; column < image.Width; ++column) {
            const auto pixel = PixelAt(image, column, row);
            if (pixel.Red != pixel.Green || pixel.Green != pixel.Blue || pixel.Alpha != 255) {
                return false;
            }
        }
    }
    return true;
}

TEST(PreviewTest, BinsWholeBlocksAndTurnsTheRowsOver) {
    // 1001 x 1001 at display width 500: bin 3, 333 x 333 from source rows 1000 down to 2; the last two columns
    // (bright) and the bottom two rows (bright) are dropped.
    const auto frame = MonoFrame(1001, 1001, [](int x, int y) { return x >= 999 || y < 2 ? 1e6f : float(y); });
    const auto image = RenderWith(frame, {}, 500, LinearCurve(1000));
    ASSERT_EQ(image.Width, 333);
    ASSERT_EQ(image.Height, 333);
    ASSERT_EQ(image.Pixels.size(), 333u * 333u * 4u);
    for (int row = 0; row < 333; ++row) {
        // Output row j is the mean of source rows 1000 - 3j, 999 - 3j and 998 - 3j.
        const auto level = static_cast<int>(std::nearbyint(255 * (999.0 - 3 * row) / 1000));
        const Bgra expected{level, level, level, 255};
        ASSERT_EQ(PixelAt(image, 0, row), expected) << row;
        // Column 332 is made of source columns 996 to 998, right beside the bright strip, so a
        // block boundary off by one shows here.
        ASSERT_EQ(PixelAt(image, 332, row), expected) << row;
    }
}

TEST(PreviewTest, NarrowFrameRendersAtFullSize) {
    const auto frame = MonoFrame(300, 200, [](int x, int y) { return float(x + y); });
    const auto image = RenderWith(frame, {}, 500);
    // A display width above the frame width does not enlarge the picture: the bin stays at 1.
    EXPECT_EQ(image.Width, 300);
    EXPECT_EQ(image.Height, 200);
    EXPECT_TRUE(IsGrey(image));
}

TEST(PreviewTest, AutomaticCurveIsBuiltFromTheDataPlaneAtThreeTimesTheBin) {
    const auto frame = testing::MakeSyntheticFrame({.Width = 900, .Height = 600, .SkyLevel = 800, .ReadNoise = 9});
    const auto curve = Preview::Curve(frame.Image, 300, 0.1, -2.8, 1.0);
    const auto& image = frame.Image;
    // The 9 is three times the bin, which is 900 / 300 = 3. The comparison is exact, so both
    // curves must come from the same samples.
    EXPECT_EQ(curve, Stretch::Build(image.Data, 900, 600, 9, 0.1, -2.8, 1.0, false, NaN, NaN, 1.0));
    // Without a curve the render uses exactly that one.
    EXPECT_EQ(RenderWith(image, {}, 300), RenderWith(image, {}, 300, curve));
}

TEST(PreviewTest, NaNBlocksRenderBlack) {
    auto frame = MonoFrame(40, 40, [](int, int) { return 500.0f; });
    // At bin 2 this pixel falls into output column 0, row 19. One NaN blackens the whole block,
    // although its other three pixels hold 500; alpha stays at 255.
    frame.Data[0] = std::numeric_limits<float>::quiet_NaN(); // bottom-left pixel
    const auto image = RenderWith(frame, {}, 20, LinearCurve(1000));
    EXPECT_EQ(PixelAt(image, 0, 19), (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(image, 1, 19), (Bgra{128, 128, 128, 255}));
}

TEST(PreviewTest, PictureWithoutPixelsIsRefused) {
    FitsImage headerOnly;
    // The size is set while Data stays empty, so a check of the dimensions alone would not catch
    // this frame. Render and Curve must each refuse it.
    headerOnly.Width = 100;
    headerOnly.Height = 100;
    EXPECT_THROW(RenderWith(headerOnly, {}, 50), std::invalid_argument);
    EXPECT_THROW(Preview::Curve(headerOnly, 50, 0.1, -2.8, 1), std::invalid_argument);
}

// A sky of 1000 with a few stars whose red, green and blue signals are scaled by the given factors.
struct ColourField {
    FitsImage Frame;
    // Holds the fluxes before the factor 20 and the channel scale are applied. They serve to rank
    // the stars and find their positions, not to predict pixel values.
    std::vector<testing::SyntheticStar> Stars;
};

ColourField ColourCube(const std::array<double, 3>& starScales, int width = 320, int height = 240) {
    // The fixed seed gives the same field on each run. The margin keeps star centres out of the
    // corner that the sky checks read, and lets an 11 x 11 crop around a star fit inside the
    // frame.
    const auto stars = testing::RandomStarField(
        {.Count = 20, .Width = width, .Height = height, .Margin = 25, .MinSeparation = 20, .Seed = 5});
    ColourField field;
    field.Frame.Width = width;
    field.Frame.Height = height;
    field.Frame.Header = MakeCaseInsensitiveHeader();
    for (int c = 0; c < 3; ++c) {
        testing::SyntheticFrameSettings settings{.Width = width,
                                                 .Height = height,
                                                 .Seed = 20 + static_cast<std::uint64_t>(c),
                                                 .SkyLevel = 1000,
                                                 .ReadNoise = 5};
        // The star is copied on purpose: scaling it in place would carry one channel's factor into
        // the next and change the fluxes returned in Stars.
        for (auto star : stars) {
            star.Flux *= 20 * starScales[c];
            settings.Stars.push_back(star);
        }
        field.Frame.Planes.push_back(std::move(testing::MakeSyntheticFrame(settings).Image.Data));
    }
    field.Frame.Data = FloatBuffer(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < field.Frame.Data.size(); ++i) {
        // Green counts twice and the sum is divided by 4, so a sky of 1000 in all three planes
        // stays 1000 here. This is the plane that a grey render falls back to.
        field.Frame.Data[i] = (field.Frame.Planes[0][i] + 2 * field.Frame.Planes[1][i] + field.Frame.Planes[2][i]) / 4;
    }
    field.Stars = stars;
    return field;
}

// The displayed pixel of a star centre given in frame coordinates.
Bgra StarPixel(const PreviewImage& image, const FitsImage& frame, double x, double y, int bin) {
    // The row is turned over before the division because blocks are counted from the top row down.
    // With height 1001 and bin 3, y = 4 gives 996 / 3 = 332; dividing first would give row 331.
    return PixelAt(image, static_cast<int>(std::nearbyint(x)) / bin,
                   (frame.Height - 1 - static_cast<int>(std::nearbyint(y))) / bin);
}

TEST(PreviewTest, ColourCubeKeepsARedStarRedOnANeutralSky) {
    const auto field = ColourCube({1.0, 0.3, 0.3});
    const auto& brightest = *std::max_element(field.Stars.begin(), field.Stars.end(),
                                              [](const auto& a, const auto& b) { return a.Flux < b.Flux; });
    // A linear curve keeps the core below white, so the channels can be compared.
    const auto linear = RenderWith(field.Frame, {}, 320, LinearCurve(100000));
    const auto star = StarPixel(linear, field.Frame, brightest.X, brightest.Y, 1);
    const auto skyLevel = PixelAt(linear, 2, 2).Green;
    // The red signal is 1 / 0.3, about 3.3 times the green one; the limit of 2.5 leaves room for
    // noise and rounding to whole levels. The sky is subtracted first because it is equal in all
    // channels and would pull the ratio towards 1.
    EXPECT_GT(star.Red - skyLevel, 2.5 * (star.Green - skyLevel));
    EXPECT_NEAR(star.Green, star.Blue, 2);

    // With the automatic curve the sky in a corner away from the stars is neutral on average.
    const auto image = RenderWith(field.Frame, {}, 320);
    ASSERT_EQ(image.Width, 320);
    // Averaging 400 pixels damps the noise, which makes a tolerance of 3 levels usable where
    // single pixels would scatter.
    std::array<double, 3> sums{};
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            const auto pixel = PixelAt(image, column, row);
            sums[0] += pixel.Red;
            sums[1] += pixel.Green;
            sums[2] += pixel.Blue;
        }
    }
    EXPECT_NEAR(sums[0] / 400, sums[1] / 400, 3);
    EXPECT_NEAR(sums[2] / 400, sums[1] / 400, 3);
    // A black corner would pass both neutrality checks, so the sky must also be visibly above
    // zero.
    EXPECT_GT(sums[1] / 400, 10);
}

TEST(PreviewTest, ColourRenderDoesNotDependOnTheThreadCount) {
    const auto field = ColourCube({1.0, 0.6, 0.4});
    PreviewImage one;
    PreviewImage many;
    // An arena of 1 keeps the work on a single thread, while 8 lets it be split. Floating-point
    // sums depend on how they are grouped, so a split that followed the thread count could change
    // bytes, and the comparison allows no difference.
    tbb::task_arena(1).execute([&] { one = RenderWith(field.Frame, {}, 100); });
    tbb::task_arena(8).execute([&] { many = RenderWith(field.Frame, {}, 100); });
    EXPECT_EQ(one, many);
}

TEST(PreviewTest, PlanesOfTheWrongSizeRenderGrey) {
    auto field = ColourCube({1.0, 0.3, 0.3});
    // One value short in a single plane is enough to give up colour. Data still has its full size,
    // so the frame renders in grey instead of failing.
    field.Frame.Planes[0].pop_back();
    EXPECT_FALSE(Preview::TryGetColourPlanes(field.Frame, {}).has_value());
    EXPECT_TRUE(IsGrey(RenderWith(field.Frame, {}, 160)));
}

// A mosaic whose sky and stars pass red at full strength and green and blue at 35 %.
testing::SyntheticFrame RedMosaic(const std::string& pattern) {
    // These are the settings of the mosaic; the resulting image is 320 wide, as
    // RedStarStaysRedFromAMosaic asserts, so display width 320 means bin 1.
    testing::SyntheticFrameSettings settings{.Width = 640, .Height = 480, .Seed = 9, .SkyLevel = 1000, .ReadNoise = 4};
    settings.Stars = testing::RandomStarField({.Count = 15,
                                               .Width = 640,
                                               .Height = 480,
                                               .Margin = 30,
                                               .MinSeparation = 30,
                                               .MinFlux = 200000,
                                               .MaxFlux = 600000,
                                               .Fwhm = 5,
                                               .Seed = 9});
    settings.Bayer = testing::SyntheticBayer{.Pattern = pattern, .GainRed = 1, .GainGreen = 0.35, .GainBlue = 0.35};
    return testing::MakeSyntheticFrame(settings);
}

TEST(PreviewTest, RedStarStaysRedFromAMosaic) {
    for (const bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        // Stored the other way up, the cell is GBRG while the header still says RGGB: the check against the pixels
        // turns the layout back.
        auto frame = RedMosaic(upsideDown ? "GBRG" : "RGGB");
        frame.Image.Header["BAYERPAT"] = "RGGB";
        ASSERT_EQ(frame.Image.Width, 320);
        const auto colour = Preview::TryGetColourPlanes(frame.Image, {});
        ASSERT_TRUE(colour.has_value());
        // A linear curve keeps the cores below white, so the channels can be compared.
        const auto image = RenderWith(frame.Image, {}, 320, LinearCurve(30000));
        const int skyLevel = PixelAt(image, 2, 2).Green;
        for (const auto& star : frame.Stars) {
            const auto pixel = StarPixel(image, frame.Image, star.X, star.Y, 1);
            // Unbalanced, red would be about 1 / 0.35 = 2.9 times green. The lower limit leaves
            // room for channel gains, debayering and noise, yet a layout with red and blue swapped
            // would miss it.
            EXPECT_GT(pixel.Red - skyLevel, 1.5 * (pixel.Green - skyLevel)) << star.ToString();
            // Green must rise too, which shows that the pixel really lies on a star and has not
            // lost its other channels.
            EXPECT_GT(pixel.Green, skyLevel + 5) << star.ToString();
        }
        // The automatic curve renders the same frame in colour too.
        EXPECT_FALSE(IsGrey(RenderWith(frame.Image, {}, 320)));
    }
}

// Takes the first stars in list order, not the brightest, and fewer than count if the list is
// short. Saturated and the weighted shape fields keep their defaults.
std::vector<Star> StarsOf(const std::vector<testing::SyntheticStar>& synthetic, std::size_t count) {
    std::vector<Star> stars;
    for (std::size_t i = 0; i < count && i < synthetic.size(); ++i) {
        stars.push_back(Star{.X = synthetic[i].X, .Y = synthetic[i].Y, .Flux = synthetic[i].Flux, .Fwhm = 3.5});
    }
    return stars;
}

// The same frame with its mosaic debayered into three planes beforehand, as TryGetColourPlanes makes them.
FitsImage WithPlanesMade(const FitsImage& mosaic) {
    // Filled field by field instead of copied whole, so that only the size, header, Data and the
    // three planes are carried over.
    FitsImage planes;
    planes.Width = mosaic.Width;
    planes.Height = mosaic.Height;
    planes.Header = mosaic.Header;
    planes.Data = mosaic.Data;
    // The result is dereferenced unchecked, so the mosaic must have a pattern that yields planes.
    // The pixels are copied below, so the returned image does not depend on this local object.
    auto colour = Preview::TryGetColourPlanes(mosaic, {});
    for (const auto& plane : colour->Planes) {
        planes.Planes.emplace_back(plane.begin(), plane.end());
    }
    return planes;
}

TEST(PreviewTest, MosaicRendersExactlyAsItsDebayeredPlanes) {
    auto mosaic = RedMosaic("GRBG");
    const auto planes = WithPlanesMade(mosaic.Image);
    // Fifteen is more than the eleven that GainsComeFromTheHeaderThenTheStarsThenTheSpreads shows
    // to be too few, so gains from stars can be tried here.
    const auto stars = StarsOf(mosaic.Stars, 15);
    // One curve serves both crops, so a difference between them can come only from the pixels.
    const auto curve = Preview::Curve(mosaic.Image, 160, 0.1, -2.8, 1.0);
    EXPECT_EQ(RenderWith(mosaic.Image, {}, 320), RenderWith(planes, {}, 320));
    // 320 / 100 is rounded up to bin 4; the neighbouring lines cover bins 1 and 2.
    EXPECT_EQ(RenderWith(mosaic.Image, {}, 100), RenderWith(planes, {}, 100));
    EXPECT_EQ(RenderWith(mosaic.Image, stars, 160), RenderWith(planes, stars, 160));
    EXPECT_EQ(Preview::Crop(mosaic.Image, 30, 40, 60, 50, curve), Preview::Crop(planes, 30, 40, 60, 50, curve));

    mosaic.Image.Header["XKGAINR"] = "1.5";
    mosaic.Image.Header["XKGAING"] = "1";
    mosaic.Image.Header["XKGAINB"] = "0.75";
    // Made again after the cards are set, because WithPlanesMade copies the header as it stands at
    // the call. The earlier planes keep a header without gains.
    const auto gained = WithPlanesMade(mosaic.Image);
    EXPECT_EQ(RenderWith(mosaic.Image, stars, 160), RenderWith(gained, stars, 160));
    // Guards the line above: if the cards were ignored, both renders there would still agree.
    EXPECT_NE(RenderWith(mosaic.Image, stars, 160), RenderWith(planes, stars, 160));
}

TEST(PreviewTest, MosaicWithoutAPatternRendersGreyFromTheBinnedPlane) {
    auto frame = RedMosaic("RGGB");
    frame.Image.Header.erase("BAYERPAT");
    const auto image = RenderWith(frame.Image, {}, 160);
    EXPECT_EQ(image.Width, 160);
    EXPECT_TRUE(IsGrey(image));
}

TEST(PreviewTest, GainsComeFromTheHeaderThenTheStarsThenTheSpreads) {
    auto field = ColourCube({0.5, 1.0, 0.8});
    const auto colour = Preview::TryGetColourPlanes(field.Frame, {});
    ASSERT_TRUE(colour.has_value());
    const auto twenty = StarsOf(field.Stars, 20);
    const auto eleven = StarsOf(field.Stars, 11);
    // The frame is captured by reference, so each call sees the header cards as they were last
    // changed, while the planes and skies stay those measured at the start.
    const auto gainsWith = [&](std::span<const Star> stars) {
        return Preview::HeaderOrStarGains(field.Frame, colour->Planes, colour->Skies, stars);
    };

    // Surrounding blanks and exponent notation must both be read as numbers.
    field.Frame.Header["XKGAINR"] = " 2.5 ";
    field.Frame.Header["XKGAING"] = "1";
    field.Frame.Header["XKGAINB"] = "5E-1";
    EXPECT_EQ(gainsWith(twenty), (std::array<double, 3>{2.5, 1, 0.5}));

    // One unusable card: the stars decide (green / red about 2, green / blue about 1.25).
    for (const std::string bad : {"0", "-1", "abc", "inf", ""}) {
        field.Frame.Header["XKGAINB"] = bad;
        const auto fromStars = gainsWith(twenty);
        EXPECT_NEAR(fromStars[0], 2.0, 0.1) << bad;
        EXPECT_EQ(fromStars[1], 1.0) << bad;
        EXPECT_NEAR(fromStars[2], 1.25, 0.07) << bad;
    }
    field.Frame.Header.erase("XKGAINB");

    // Eleven stars are too few to try; stars that measure nothing leave the spreads too. The spreads of these
    // planes are their noise, alike in all three.
    const auto fromSpreads = gainsWith(eleven);
    EXPECT_EQ(fromSpreads[1], 1.0);
    EXPECT_NEAR(fromSpreads[0], 1.0, 0.15);
    EXPECT_NEAR(fromSpreads[2], 1.0, 0.15);
    // There are still twenty stars, so here it is the saturated flag and not the count that rules
    // them out. Both calls then measure the same planes, hence the exact comparison.
    auto saturated = twenty;
    for (auto& star : saturated) {
        star.Saturated = true;
    }
    EXPECT_EQ(gainsWith(saturated), fromSpreads);
}

TEST(PreviewTest, SpreadGainsBalanceTheChannelsExcessAboveTheSky) {
    // Red varies half as much above its sky as green, blue five times as much: gains 2 and (clamped) 0.5.
    const std::size_t count = 64000;
    std::array<FloatBuffer, 3> planes{FloatBuffer(count), FloatBuffer(count), FloatBuffer(count)};
    for (std::size_t i = 0; i < count; ++i) {
        // The excess runs evenly from 0 to 99, so the green spread of 90 lies about nine tenths of
        // the way up. Red has 45 and blue 450, giving 90 / 45 = 2 and 90 / 450 = 0.2, which is
        // raised to 0.5.
        const auto excess = static_cast<float>(i % 100);
        planes[0][i] = 100 + excess * 0.5f;
        planes[1][i] = 200 + excess;
        planes[2][i] = 300 + excess * 5;
    }
    // With no gain cards in this frame and no stars passed below, the gains can come only from the
    // spreads.
    FitsImage frame;
    frame.Width = 320;
    frame.Height = 200;
    const std::array<std::span<const float>, 3> spans{planes[0], planes[1], planes[2]};
    const std::array<double, 3> skies{100, 200, 300};
    EXPECT_EQ(Preview::UpperSpread(planes[1], 200), 90);
    EXPECT_EQ(Preview::HeaderOrStarGains(frame, spans, skies, {}), (std::array<double, 3>{2, 1, 0.5}));
    // No spread above the sky leaves a gain of 1.
    const std::array<double, 3> highSkies{1000, 200, 300};
    EXPECT_EQ(Preview::HeaderOrStarGains(frame, spans, highSkies, {})[0], 1.0);
}

TEST(PreviewTest, SkyMedianAndSpreadSampleSparselyAndSkipEmptyValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Preview::SkyMedian(std::vector<float>{0, nan, 3, 1, 2, 4}), 3); // upper median of 1, 2, 3, 4
    EXPECT_EQ(Preview::SkyMedian(std::vector<float>{0, nan, 0}), 0);
    EXPECT_EQ(Preview::SkyMedian(std::vector<float>{}), 0);
    // 96,000 values: stride 3 visits only the values at multiples of 3.
    std::vector<float> plane(96000, 5.0f);
    for (std::size_t i = 0; i < plane.size(); i += 3) {
        plane[i] = 7;
    }
    EXPECT_EQ(Preview::SkyMedian(plane), 7);
    EXPECT_EQ(Preview::UpperSpread(std::vector<float>(31, 9.0f), 0), 0); // fewer than 32 values above the sky
    EXPECT_EQ(Preview::UpperSpread(std::vector<float>(32, 9.0f), 0), 9);
}

TEST(PreviewTest, MarksAndSticksAreDrawnOnlyForMeasuredStars) {
    // An all-zero frame renders black, so a coloured pixel can come only from the drawing.
    const auto frame = MonoFrame(100, 100, [](int, int) { return 0.0f; });
    const std::vector<Star> stars = {
        Star{.X = 50, .Y = 50, .Flux = 10}, // never weighted: no mark
        Star{.X = 20, .Y = 20, .Flux = 10, .WEllip = 0.3, .WAngle = 0},
        Star{.X = 80, .Y = 70, .Flux = 10, .WEllip = 0.1, .WAngle = 90},
    };
    const auto image = RenderWith(frame, stars, 100, std::nullopt, true, true);
    const Bgra ring{210, 170, 90, 255};
    const Bgra black{0, 0, 0, 255};
    // Radius 3 (100 / 220 is below the smallest), star rows turned over: y 20 -> row 79, y 70 -> row 29.
    EXPECT_EQ(PixelAt(image, 23, 79), ring);
    EXPECT_EQ(PixelAt(image, 20, 76), ring);
    EXPECT_EQ(PixelAt(image, 83, 29), ring);
    EXPECT_EQ(PixelAt(image, 53, 49), black);
    EXPECT_EQ(PixelAt(image, 50, 49), black);
    // Stick scale (100 / 30) x 2 = 6: the elongated star gets a red stick 1.8 long each way along the row, the
    // round one a green stick 0.6 long each way along the column.
    EXPECT_EQ(PixelAt(image, 20, 79), (Bgra{60, 60, 255, 255}));
    EXPECT_EQ(PixelAt(image, 22, 79), (Bgra{60, 60, 255, 255}));
    // The stick ends at 29 - 0.6 = 28.4 and 29 + 0.6 = 29.6, which round to rows 28 and 30.
    EXPECT_EQ(PixelAt(image, 80, 28), (Bgra{60, 230, 60, 255}));
    EXPECT_EQ(PixelAt(image, 80, 30), (Bgra{60, 230, 60, 255}));
    EXPECT_EQ(PixelAt(image, 81, 29), black);

    // Marks off, sticks off: nothing at all.
    EXPECT_TRUE(IsGrey(RenderWith(frame, stars, 100, std::nullopt, false, false)));
}

TEST(PreviewTest, MarksFollowTheBinAndClipAtTheEdges) {
    const auto frame = MonoFrame(400, 300, [](int, int) { return 0.0f; });
    const std::vector<Star> stars = {
        Star{.X = 2, .Y = 299, .Flux = 1, .WEllip = 0.5, .WAngle = 45},
        Star{.X = 1e300, .Y = -1e300, .Flux = 1, .WEllip = 0.5, .WAngle = NaN},
        Star{.X = 101, .Y = 100, .Flux = 1, .WEllip = 0.01, .WAngle = 0},
    };
    const auto image = RenderWith(frame, stars, 200, std::nullopt, true, true);
    ASSERT_EQ(image.Width, 200);
    // Bin 2: the third star's centre is (50.5, 99.5); its ring passes through (53.5 -> 54 (half to even), 100).
    EXPECT_EQ(PixelAt(image, 54, 100), (Bgra{210, 170, 90, 255}));
}

TEST(PreviewTest, DrawCircleAndLineRoundHalfToEvenAndSkipOutsidePoints) {
    std::vector<std::uint8_t> pixels(10 * 10 * 4, 0);
    // Both ends lie on half pixels, where rounding half to even differs from rounding up: 0.5 goes
    // to column 0, while 3.5 goes to column 4.
    Preview::DrawLine(pixels, 10, 10, 0.5, 2, 3.5, 2, 1, 2, 3);
    // Points 0.5, 1.25, 2, 2.75, 3.5 -> columns 0, 1, 2, 3, 4.
    for (int x = 0; x <= 4; ++x) {
        EXPECT_EQ(pixels[4 * (2 * 10 + x)], 1) << x;
        EXPECT_EQ(pixels[4 * (2 * 10 + x) + 3], 255) << x;
    }
    EXPECT_EQ(pixels[4 * (2 * 10 + 5)], 0);
    std::vector<std::uint8_t> empty(pixels.size(), 0);
    std::vector<std::uint8_t> outside = empty;
    Preview::DrawCircle(outside, 10, 10, -20, -20, 3, 1, 2, 3);
    // The end point (5, 5) is inside the image, yet a NaN start makes each point between unusable,
    // and nothing may be drawn.
    Preview::DrawLine(outside, 10, 10, NaN, 0, 5, 5, 1, 2, 3);
    EXPECT_EQ(outside, empty);
}

TEST(PreviewTest, DetailWindowGoesWhereTheBrightStarsAre) {
    // No usable star: the centred window.
    const std::vector<Star> unusable = {Star{.X = 30, .Y = 150, .Flux = 5, .Saturated = true},
                                        Star{.X = 30, .Y = 150, .Flux = 0}};
    EXPECT_EQ(Preview::DetailWindow(unusable, 400, 300, 100, 100), (Preview::Corner{.X = 150, .Y = 100}));
    // The window is wider than the frame, so its width is cut to 400 and X is 0; Y is (300 - 60) /
    // 2 = 120.
    EXPECT_EQ(Preview::DetailWindow({}, 400, 300, 1000, 60), (Preview::Corner{.X = 0, .Y = 120}));

    const auto cluster = [](double x, double y, int count) {
        return std::vector<Star>(static_cast<std::size_t>(count), Star{.X = x, .Y = y, .Flux = 10});
    };
    // Two equal clusters as far from the centre: the first window in row order wins.
    auto stars = cluster(30, 150, 5);
    // The frame centre is at x = 200, so clusters at 30 and 370 are both 170 away.
    auto right = cluster(370, 150, 5);
    stars.insert(stars.end(), right.begin(), right.end());
    EXPECT_EQ(Preview::DetailWindow(stars, 400, 300, 100, 100), (Preview::Corner{.X = 0, .Y = 100}));
    // Moved nearer the centre, the second cluster wins the tie.
    for (auto& star : stars) {
        if (star.X > 300) {
            // Now 70 from the centre against 170 for the left cluster, with five stars each.
            star.X = 270;
        }
    }
    EXPECT_EQ(Preview::DetailWindow(stars, 400, 300, 100, 100), (Preview::Corner{.X = 200, .Y = 100}));
    // More stars win over nearness.
    auto more = cluster(30, 150, 6);
    // The first five entries are the left cluster, which is already in the list with six stars, so
    // only the moved cluster is added.
    more.insert(more.end(), stars.begin() + 5, stars.end());
    EXPECT_EQ(Preview::DetailWindow(more, 400, 300, 100, 100), (Preview::Corner{.X = 0, .Y = 100}));
}

TEST(PreviewTest, CropShowsAWindowUprightAndClampsItIntoTheFrame) {
    // Each pixel has its own value, from 0 to 1999, so a level points to the source position.
    // Reading it needs a curve with maximum 2000; the one with 255 serves only the size checks.
    const auto frame = MonoFrame(50, 40, [](int x, int y) { return float(y * 50 + x); });
    const auto curve = LinearCurve(255);
    const auto crop = Preview::Crop(frame, 10, 5, 4, 3, curve);
    ASSERT_EQ(crop.Width, 4);
    ASSERT_EQ(crop.Height, 3);
    // Output row 0 is source row 5 + 3 - 1 = 7: value 7 x 50 + 10 = 360; row 2 is source row 5: 260 ... 263.
    const auto wide = Preview::Crop(frame, 10, 5, 4, 3, LinearCurve(2000));
    EXPECT_EQ(PixelAt(wide, 0, 0).Green, static_cast<int>(std::nearbyint(255 * 360.0 / 2000)));
    EXPECT_EQ(PixelAt(wide, 3, 2).Green, static_cast<int>(std::nearbyint(255 * 263.0 / 2000)));

    // A window larger than the frame is cut to 50 x 40, and its corner is then moved to the origin
    // whatever was asked for.
    const auto whole = Preview::Crop(frame, -5, 99, 500, 500, curve);
    EXPECT_EQ(whole.Width, 50);
    EXPECT_EQ(whole.Height, 40);
    const auto clamped = Preview::Crop(frame, 48, 39, 10, 10, LinearCurve(2000));
    // The window slides back inside: columns 40 ... 49, rows 30 ... 39.
    EXPECT_EQ(PixelAt(clamped, 0, 0).Green, static_cast<int>(std::nearbyint(255 * (39 * 50 + 40) / 2000.0)));
}

TEST(PreviewTest, CropOfAColourFrameUsesItsColours) {
    const auto field = ColourCube({1.0, 0.3, 0.3});
    const auto& brightest = *std::max_element(field.Stars.begin(), field.Stars.end(),
                                              [](const auto& a, const auto& b) { return a.Flux < b.Flux; });
    const int x = static_cast<int>(std::nearbyint(brightest.X));
    const int y = static_cast<int>(std::nearbyint(brightest.Y));
    const auto curve = Preview::Curve(field.Frame, 320, 0.1, -2.8, 1);
    const auto crop = Preview::Crop(field.Frame, x - 5, y - 5, 11, 11, curve);
    const auto linear = Preview::Crop(field.Frame, x - 5, y - 5, 11, 11, LinearCurve(100000));
    // The crop is 11 pixels square around the star, so its centre stays at (5, 5) even with the
    // rows turned over. Equality with the full render at bin 1 shows that a crop uses the gains of
    // the whole frame, not of its window.
    EXPECT_EQ(PixelAt(linear, 5, 5), StarPixel(RenderWith(field.Frame, {}, 320, LinearCurve(100000)), field.Frame,
                                               brightest.X, brightest.Y, 1));
    EXPECT_EQ(crop, Preview::Crop(field.Frame, x - 5, y - 5, 11, 11, curve));
    EXPECT_FALSE(IsGrey(crop));
}

TEST(PreviewTest, EveryRealColourFrameRenders) {
    const auto folder = testing::SharedDataFolder("osc-ngc7023");
    if (folder.empty()) {
        GTEST_SKIP() << "real frames are not available";
    }
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        // The search is case-sensitive and matches anywhere in the name, so both .fit and .fits
        // files are taken.
        if (!entry.is_regular_file() || name.find(".fit") == std::string::npos) {
            continue;
        }
        SCOPED_TRACE(name);
        const auto frame = FitsReader::Read(entry.path());
        const auto image = RenderWith(frame, {}, 1600);
        // Holds only while the frames are at most 1600 wide, since wider ones would be binned.
        EXPECT_EQ(image.Width, frame.Width);
        EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width) * image.Height * 4);
        EXPECT_TRUE(Preview::TryGetColourPlanes(frame, {}).has_value());
        EXPECT_FALSE(IsGrey(image));
        ++frames;
    }
    // Catches a folder that exists but is empty or incomplete, where the loop would otherwise pass
    // without checking enough. Adding or removing a frame there means changing this count.
    EXPECT_EQ(frames, 6);
}

} // namespace
} // namespace halvorn
