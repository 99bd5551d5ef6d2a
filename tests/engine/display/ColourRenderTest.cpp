#include "display/ColourRender.h"

#include "display/StackPreview.h"
#include "display/StretchLevel.h"
#include "measure/StarDetector.h"
#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {
namespace {

constexpr int Side = 60;

// A flat sky of 100 with a square "star" of 5 x 5 pixels, each 40 above the sky, centred on (30, 30).
std::vector<float> BoxStarPlane() {
    std::vector<float> plane(Side * Side, 100.0f);
    for (int y = 28; y <= 32; ++y) {
        for (int x = 28; x <= 32; ++x) {
            plane[static_cast<std::size_t>(y) * Side + x] += 40.0f;
        }
    }
    return plane;
}

TEST(ColourRenderTest, ApertureFluxSubtractsTheAnnulusSky) {
    const auto plane = BoxStarPlane();
    EXPECT_DOUBLE_EQ(ColourRender::ApertureFlux(plane, Side, Side, 30, 30, 4), 25 * 40);
    // Rounding the centre half to even keeps the box where it was.
    EXPECT_DOUBLE_EQ(ColourRender::ApertureFlux(plane, Side, Side, 30.5, 29.5, 5), 25 * 40);
}

TEST(ColourRenderTest, ApertureFluxIsNaNWithoutRoomOrData) {
    const auto plane = BoxStarPlane();
    // Radius 8: the annulus reaches 8 + 4.4 + 5.2 pixels out, beyond the edge 2 pixels away.
    EXPECT_TRUE(std::isnan(ColourRender::ApertureFlux(plane, Side, Side, 2, 30, 8)));
    EXPECT_TRUE(std::isnan(ColourRender::ApertureFlux(plane, Side, Side, 30, 57, 2)));
    EXPECT_TRUE(std::isnan(ColourRender::ApertureFlux(plane, Side, Side, std::nan(""), 30, 4)));

    auto zero = plane;
    zero[30 * Side + 40] = 0; // inside the annulus
    EXPECT_TRUE(std::isnan(ColourRender::ApertureFlux(zero, Side, Side, 30, 30, 4)));
    auto hole = plane;
    hole[30 * Side + 30] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(ColourRender::ApertureFlux(hole, Side, Side, 30, 30, 4)));
}

// Three planes of one star field whose stars are scaled by the given factors in red and blue, each with its own
// noise, and the stars as detection would give them.
struct Field {
    std::vector<FloatBuffer> Planes;
    std::vector<Star> Stars;
    int Width = 0;
    int Height = 0;

    std::vector<std::span<const float>> Spans() const { return {Planes.begin(), Planes.end()}; }
};

// The noise of each plane's sky, red, green and blue.
using PlaneNoise = std::array<double, 3>;

Field MakeField(int starCount, double redScale, double blueScale, PlaneNoise noise = {4, 4, 4}, int width = 600,
                int height = 400) {
    const auto stars = testing::RandomStarField({.Count = starCount,
                                                 .Width = width,
                                                 .Height = height,
                                                 .Margin = 30,
                                                 .MinSeparation = 25,
                                                 .MinFlux = 20000,
                                                 .MaxFlux = 200000,
                                                 .Seed = 11});
    Field field{.Planes = {}, .Stars = {}, .Width = width, .Height = height};
    const double scales[3] = {redScale, 1, blueScale};
    for (int c = 0; c < 3; ++c) {
        testing::SyntheticFrameSettings settings{.Width = width,
                                                 .Height = height,
                                                 .Seed = 100 + static_cast<std::uint64_t>(c),
                                                 .SkyLevel = 500,
                                                 .ReadNoise = noise[c]};
        for (auto star : stars) {
            star.Flux *= scales[c];
            settings.Stars.push_back(star);
        }
        field.Planes.push_back(std::move(testing::MakeSyntheticFrame(settings).Image.Data));
    }
    for (const auto& star : stars) {
        field.Stars.push_back(Star{.X = star.X, .Y = star.Y, .Flux = star.Flux, .Fwhm = 3.4});
    }
    return field;
}

TEST(ColourRenderTest, MeasureGainsFindsTheChannelGainsOfAStarField) {
    const auto field = MakeField(60, 0.5, 0.8);
    const auto gains = ColourRender::MeasureGains(field.Spans(), field.Width, field.Height, field.Stars, 4);
    ASSERT_EQ(gains.size(), 3u);
    EXPECT_NEAR(gains[0], 2.0, 0.04);
    EXPECT_EQ(gains[1], 1.0);
    EXPECT_NEAR(gains[2], 1.25, 0.025);

    std::vector<double> one;
    std::vector<double> many;
    tbb::task_arena(1).execute(
        [&] { one = ColourRender::MeasureGains(field.Spans(), field.Width, field.Height, field.Stars, 4); });
    tbb::task_arena(8).execute(
        [&] { many = ColourRender::MeasureGains(field.Spans(), field.Width, field.Height, field.Stars, 4); });
    EXPECT_EQ(one, many);
}

struct KnownGainsCase {
    std::string Name;
    double RedScale;  // the stars' light in red and blue against green: the gains are the inverses
    double BlueScale;
    PlaneNoise Noise;
};

void PrintTo(const KnownGainsCase& row, std::ostream* out) {
    *out << row.Name;
}

class ColourRenderKnownGains : public ::testing::TestWithParam<KnownGainsCase> {};

// The sky under each star is that of its annulus, not its darker part: a sky taken low by a part of the noise adds
// light to every star, most to those of the channel with the least light for its noise, and pulls red and blue's
// gains below the truth.
TEST_P(ColourRenderKnownGains, MeasureGainsFindsTheFieldsGainsWithoutBias) {
    const KnownGainsCase& row = GetParam();
    const auto field = MakeField(200, row.RedScale, row.BlueScale, row.Noise, 1600, 1200);
    const auto gains = ColourRender::MeasureGains(field.Spans(), field.Width, field.Height, field.Stars, 4);
    ASSERT_EQ(gains.size(), 3u);
    EXPECT_NEAR(gains[0], 1 / row.RedScale, 0.004 / row.RedScale);
    EXPECT_EQ(gains[1], 1.0);
    EXPECT_NEAR(gains[2], 1 / row.BlueScale, 0.004 / row.BlueScale);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ColourRenderKnownGains,
    ::testing::Values(KnownGainsCase{"EvenNoise", 0.55, 0.75, {4, 4, 4}},
                      // A super-pixel colour stack: green has two of the four pixels of a cell, so less noise.
                      KnownGainsCase{"SuperPixelNoise", 0.8, 0.6, {8, 5.7, 8}},
                      KnownGainsCase{"BrightRedAndBlue", 1.25, 1.1, {6, 6, 6}}),
    [](const auto& info) { return info.param.Name; });

TEST(ColourRenderTest, MeasureGainsNeedsTwelveUsableStars) {
    auto field = MakeField(14, 0.5, 0.8);
    // Three stars are not usable: saturated, without flux, or outside the picture.
    field.Stars[0].Saturated = true;
    field.Stars[1].Flux = 0;
    field.Stars[2].X = -100;
    EXPECT_EQ(ColourRender::MeasureGains(field.Spans(), field.Width, field.Height, field.Stars, 4),
              (std::vector<double>{1, 1, 1}));
    field.Stars[2].X = field.Stars[3].X; // a twelfth usable star (measured twice)
    field.Stars[2].Y = field.Stars[3].Y;
    const auto gains = ColourRender::MeasureGains(field.Spans(), field.Width, field.Height, field.Stars, 4);
    EXPECT_NEAR(gains[0], 2.0, 0.05);
}

TEST(ColourRenderTest, MeasureGainsClampsToTheRangeItTrusts) {
    const auto field = MakeField(30, 0.04, 1.0 / 1.5);
    const auto gains = ColourRender::MeasureGains(field.Spans(), field.Width, field.Height, field.Stars, 4);
    EXPECT_EQ(gains[0], 8.0); // green / red is about 25
    EXPECT_NEAR(gains[2], 1.5, 0.03);
}

TEST(ColourRenderTest, MeasureGainsLeavesOtherPlaneCountsAlone) {
    const auto field = MakeField(20, 0.5, 0.8);
    const auto spans = field.Spans();
    EXPECT_EQ(ColourRender::MeasureGains(std::span(spans).first(1), field.Width, field.Height, field.Stars, 4),
              (std::vector<double>{1}));
    EXPECT_EQ(ColourRender::MeasureGains(std::span(spans).first(2), field.Width, field.Height, field.Stars, 4),
              (std::vector<double>{1, 1}));
}

TEST(ColourRenderTest, ApertureAboveTheLargestRadiusIsACallerError) {
    auto field = MakeField(20, 0.5, 0.8);
    EXPECT_THROW(ColourRender::MeasureGains(field.Spans(), field.Width, field.Height, field.Stars, 23),
                 std::invalid_argument);
    // Stars without a size use the given radius as it is.
    for (auto& star : field.Stars) {
        star.Fwhm = 0;
    }
    EXPECT_NO_THROW(ColourRender::MeasureGains(field.Spans(), field.Width, field.Height, field.Stars, 23));
}

TEST(ColourRenderTest, MeasureGainsUndoesTheChannelMultipliersOfAColourCamera) {
    const int mosaicWidth = 1200;
    const int mosaicHeight = 800;
    testing::SyntheticFrameSettings settings{
        .Width = mosaicWidth,
        .Height = mosaicHeight,
        .Seed = 21,
        .SkyLevel = 600,
        .ReadNoise = 2,
        .Bayer = testing::SyntheticBayer{.Pattern = "RGGB", .GainRed = 0.6, .GainBlue = 0.8}};
    settings.Stars = testing::RandomStarField({.Count = 80,
                                               .Width = mosaicWidth,
                                               .Height = mosaicHeight,
                                               .Margin = 60,
                                               .MinSeparation = 50,
                                               .MinFlux = 400000,
                                               .MaxFlux = 4000000,
                                               .Fwhm = 5,
                                               .Seed = 22});
    const auto frame = testing::MakeSyntheticFrame(settings);
    const auto layout = BayerLayout::From(frame.Image.Header);
    ASSERT_TRUE(layout.has_value());
    const auto planes = Debayer::SuperPixel(frame.Image.Raw, mosaicWidth, mosaicHeight, *layout);
    const int width = mosaicWidth / 2;
    const int height = mosaicHeight / 2;
    const FloatBuffer luminance = Debayer::Luminance(planes);
    const auto stars = StarDetector::Detect(luminance, width, height,
                                            StarDetector::ComputeTileBackground(luminance, width, height, 256), {});
    ASSERT_GE(stars.size(), 40u);

    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const auto gains = ColourRender::MeasureGains(spans, width, height, stars, 4);
    EXPECT_NEAR(gains[0], 1 / 0.6, 0.02 / 0.6);
    EXPECT_EQ(gains[1], 1.0);
    EXPECT_NEAR(gains[2], 1 / 0.8, 0.02 / 0.8);
}

// A sky of 200 with Gaussian noise of 4 and fifteen stars; NaN marks the first two rows as
// uncovered.
std::vector<float> SkyPlane(int width, int height, std::uint64_t seed) {
    testing::SyntheticFrameSettings settings{
        .Width = width, .Height = height, .Seed = seed, .SkyLevel = 200, .ReadNoise = 4};
    settings.Stars = testing::RandomStarField(
        {.Count = 15, .Width = width, .Height = height, .Margin = 10, .MinFlux = 5000, .MaxFlux = 50000, .Seed = seed});
    const auto frame = testing::MakeSyntheticFrame(settings);
    std::vector<float> plane(frame.Image.Data.begin(), frame.Image.Data.end());
    std::fill(plane.begin(), plane.begin() + 2 * width, std::numeric_limits<float>::quiet_NaN());
    return plane;
}

TEST(ColourRenderTest, CurvePutsTheSkyOfTheBalancedLuminanceAtTheLevelsTarget) {
    const int width = 300;
    const int height = 200;
    const auto green = SkyPlane(width, height, 5);
    // Red recorded at half the green signal with its own sky: a gain of 2 and the skies balance it again.
    std::vector<float> red(green.size());
    std::transform(green.begin(), green.end(), red.begin(), [](float g) { return (g - 200) * 0.5f + 50; });
    const std::array<std::span<const float>, 3> planes{red, green, green};
    const std::array<double, 3> gains{2, 1, 1};
    const std::array<double, 3> skies{50, 200, 200};

    const std::array<std::span<const float>, 1> mono{green};
    const std::array<double, 1> one{1};
    const std::array<double, 1> monoSky{200};
    for (int level = 0; level < 3; ++level) {
        const auto curve = ColourRender::Curve(planes, width, height, 1, gains, skies, level);
        EXPECT_NEAR(curve.Median * curve.Maximum, 200, 4) << level;
        EXPECT_NEAR(Stretch::Level(curve, curve.Median * curve.Maximum), StretchLevel::At(level).BackgroundTarget, 0.01)
            << level;
        // The balanced luminance is the green plane again, up to single-precision rounding.
        const auto monoCurve = ColourRender::Curve(mono, width, height, 1, one, monoSky, level);
        EXPECT_NEAR(curve.Median * curve.Maximum, monoCurve.Median * monoCurve.Maximum, 0.01) << level;
        EXPECT_NEAR(curve.Midtone, monoCurve.Midtone, 1e-4) << level;
    }
    // Levels outside 0..2 take the nearest.
    EXPECT_EQ(ColourRender::Curve(planes, width, height, 2, gains, skies, 7),
              ColourRender::Curve(planes, width, height, 2, gains, skies, 2));
    EXPECT_EQ(ColourRender::Curve(planes, width, height, 2, gains, skies, -1),
              ColourRender::Curve(planes, width, height, 2, gains, skies, 0));
}

// A colour stack with the skies and gains of a real night, whose bottom-left corner no frame covered (0.3 % of
// the pixels, written as the given value): the curve is fitted to the covered pixels alone, the sky at the
// level's target, and the preview is that of the same stack with the corner left as NaN.
class ColourRenderUncovered : public ::testing::TestWithParam<float> {};

TEST_P(ColourRenderUncovered, CurveLeavesOutPixelsNoFrameCovered) {
    const int width = 300;
    const int height = 200;
    const std::array<double, 3> skies{840, 990, 790};
    const std::array<double, 3> gains{1.0, 1, 1.31};
    std::array<std::vector<float>, 3> stack;
    std::array<std::vector<float>, 3> holes;
    for (std::size_t c = 0; c < 3; ++c) {
        stack[c] = SkyPlane(width, height, 40 + c);
        for (float& sample : stack[c]) {
            sample += static_cast<float>(skies[c] - 200);
        }
        for (int y = 2; y < 12; ++y) {
            for (int x = 0; x < 18; ++x) {
                stack[c][static_cast<std::size_t>(y) * width + x] = GetParam();
            }
        }
        holes[c] = stack[c];
        std::replace_if(
            holes[c].begin(), holes[c].end(), [](float v) { return v == 0 || std::isnan(v); },
            std::numeric_limits<float>::quiet_NaN());
    }
    const std::array<std::span<const float>, 3> planes{stack[0], stack[1], stack[2]};
    const std::array<std::span<const float>, 3> reference{holes[0], holes[1], holes[2]};
    for (int level = 0; level < 3; ++level) {
        const auto curve = ColourRender::Curve(planes, width, height, 1, gains, skies, level);
        EXPECT_EQ(curve, ColourRender::Curve(reference, width, height, 1, gains, skies, level)) << level;
        EXPECT_NEAR(Stretch::Level(curve, curve.Median * curve.Maximum), StretchLevel::At(level).BackgroundTarget, 0.01)
            << level;
    }
    const auto preview = StackPreview::Render(planes, width, height, gains, skies, 100, 0);
    EXPECT_EQ(preview.Pixels, StackPreview::Render(reference, width, height, gains, skies, 100, 0).Pixels);
}

INSTANTIATE_TEST_SUITE_P(Gaps, ColourRenderUncovered, ::testing::Values(0.0f, std::nanf("")),
                         [](const auto& info) { return std::isnan(info.param) ? "NaN" : "Zero"; });

TEST(ColourRenderTest, CurveOfFewSamplesLeavesTheSkyToTheStretch) {
    const std::vector<float> plane{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8};
    const std::array<std::span<const float>, 1> planes{plane};
    const std::array<double, 1> gain{1};
    const std::array<double, 1> sky{0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto& normal = StretchLevel::At(0);
    EXPECT_EQ(ColourRender::Curve(planes, 4, 3, 1, gain, sky, 0),
              Stretch::Build(plane, 4, 3, 1, normal.BackgroundTarget, normal.BlackClip, 1.0, false, nan, nan, 1.0));
}

TEST(ColourRenderTest, ToBgraRendersBalancedGreyAsGreyAndMonoAsGrey) {
    const int width = 300;
    const int height = 200;
    const auto green = SkyPlane(width, height, 6);
    std::vector<float> red(green.size());
    std::transform(green.begin(), green.end(), red.begin(), [](float g) { return (g - 200) * 0.5f + 50; });
    const std::array<std::span<const float>, 3> planes{red, green, green};
    const std::array<double, 3> gains{2, 1, 1};
    const std::array<double, 3> skies{50, 200, 200};
    const auto curve = ColourRender::Curve(planes, width, height, 3, gains, skies, 1);
    const auto colour = ColourRender::ToBgra(planes, width, height, curve, gains, skies);

    const std::array<std::span<const float>, 1> mono{green};
    const std::array<double, 1> one{1};
    const std::array<double, 1> monoSky{200};
    const auto grey = ColourRender::ToBgra(mono, width, height, curve, one, monoSky);
    ASSERT_EQ(colour.size(), static_cast<std::size_t>(width) * height * 4);
    ASSERT_EQ(grey.size(), colour.size());
    int brighter = 0;
    for (std::size_t i = 0; i < colour.size(); i += 4) {
        // Single-precision balancing may move a channel by one step.
        EXPECT_NEAR(colour[i], colour[i + 1], 1) << i / 4;
        EXPECT_NEAR(colour[i + 2], colour[i + 1], 1) << i / 4;
        EXPECT_EQ(colour[i + 3], 255);
        EXPECT_EQ(grey[i], grey[i + 1]);
        EXPECT_EQ(grey[i], grey[i + 2]);
        EXPECT_EQ(grey[i + 3], 255);
        brighter += grey[i] > 128 ? 1 : 0;
    }
    EXPECT_GT(brighter, 0); // the stars show
    // Rows are not flipped: the uncovered first rows come out black at the top.
    EXPECT_EQ(grey[0], 0);
    EXPECT_EQ(colour[0], 0);
}

TEST(ColourRenderTest, ToBgraKeepsAStarsColour) {
    // A flat sky of 100 in every channel and one reddish pixel well above it.
    const int width = 16;
    const int height = 16;
    std::vector<float> red(width * height, 100.0f);
    std::vector<float> green = red;
    std::vector<float> blue = red;
    red[8 * width + 8] = 1000;
    green[8 * width + 8] = 500;
    blue[8 * width + 8] = 300;
    const std::array<std::span<const float>, 3> planes{red, green, blue};
    const std::array<double, 3> gains{1, 1, 1};
    const std::array<double, 3> skies{100, 100, 100};
    const Stretch::Curve curve{
        .Maximum = 1000, .Black = 0.09, .Midtone = 0.2, .White = 1, .Median = 0.1, .Noise = 0.005};
    const auto pixels = ColourRender::ToBgra(planes, width, height, curve, gains, skies);
    const std::size_t star = (8 * width + 8) * 4;
    EXPECT_GT(pixels[star + 2], pixels[star + 1]);
    EXPECT_GT(pixels[star + 1], pixels[star]);
    EXPECT_EQ(pixels[0], pixels[1]);
    EXPECT_EQ(pixels[0], pixels[2]);
}

TEST(ColourRenderTest, ShortPlanesAndMismatchedGainsAreCallerErrors) {
    const std::vector<float> plane(10, 1.0f);
    const std::array<std::span<const float>, 1> planes{plane};
    const std::array<double, 1> one{1};
    const std::array<double, 2> two{1, 1};
    const Stretch::Curve curve{};
    EXPECT_THROW(ColourRender::ToBgra(planes, 4, 3, curve, one, one), std::invalid_argument);
    EXPECT_THROW(ColourRender::ToBgra(planes, 2, 3, curve, two, one), std::invalid_argument);
    EXPECT_THROW(ColourRender::Curve(planes, 4, 3, 1, one, one, 0), std::invalid_argument);
}

} // namespace
} // namespace halvorn
