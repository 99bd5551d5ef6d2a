#include "display/ColourRender.h"

#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <limits>
#include <stdexcept>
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

Field MakeField(int starCount, double redScale, double blueScale) {
    const int width = 600;
    const int height = 400;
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
                                                 .ReadNoise = 4};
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

} // namespace
} // namespace halvorn
