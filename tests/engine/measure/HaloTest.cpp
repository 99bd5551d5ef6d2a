#include "measure/Halo.h"

#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"
#include "support/DiffuseLightPrinters.h"
#include "support/SyntheticFrame.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tbb/task_arena.h>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

using testing::MakeSyntheticFrame;
using testing::RandomStarField;
using testing::SyntheticFrame;
using testing::SyntheticFrameSettings;
using testing::SyntheticHalo;

constexpr double Scale = 4;          // arcseconds per pixel: rings at 13.75-22.75, 34.25-68.5 and 102.75-137 pixels
constexpr double OuterRadius = 68.5; // 274 arcseconds
constexpr int FieldSide = 800;
constexpr double BrightFlux = 2e7;
constexpr double HaloLevel = 120; // counts at a ring's crest

// The three bright stars of every field, far enough apart (2 x 68.5 pixels) to count as three.
constexpr std::array<std::pair<double, double>, 3> BrightStars{{{200, 200}, {600.3, 230.6}, {392.5, 600.2}}};

// A field as the frame analysis sees it: the picture, its sky (median of the tile medians) and noise (median of the
// tile noises).
struct Field {
    SyntheticFrame Generated;
    double Sky = 0;
    double Noise = 0;
};

// 200 ordinary stars and the three saturated bright ones over a sloping sky with read and shot noise; the caller
// adds halos. Each field is made once per test program.
const Field& MakeField(const std::string& name, const std::vector<SyntheticHalo>& halos, int side = FieldSide,
                       const std::vector<std::pair<double, double>>& bright = {BrightStars.begin(),
                                                                               BrightStars.end()}) {
    static std::map<std::string, Field> made;
    if (const auto found = made.find(name); found != made.end()) {
        return found->second;
    }
    SyntheticFrameSettings settings{.Width = side,
                                    .Height = side,
                                    .Seed = 7,
                                    .SkyGradientX = 0.3,
                                    .SkyGradientY = -0.2,
                                    .ReadNoise = 10,
                                    .ShotNoise = true,
                                    .ClipLevel = 65535};
    settings.Stars = RandomStarField(
        {.Count = 200, .Width = side, .Height = side, .Margin = 10, .MinFlux = 2e3, .MaxFlux = 1e5, .Fwhm = 3.5});
    for (const auto& [x, y] : bright) {
        settings.Stars.push_back({.X = x, .Y = y, .Flux = BrightFlux, .Fwhm = 3.5});
    }
    settings.Halos = halos;
    Field field{.Generated = MakeSyntheticFrame(settings)};
    const TileBackground grid = StarDetector::ComputeTileBackground(field.Generated.Image, 256);
    field.Sky = Stats::Median(std::vector<double>(grid.Medians.begin(), grid.Medians.end()));
    field.Noise = Stats::Median(std::vector<double>(grid.Noise.begin(), grid.Noise.end()));
    return made.emplace(name, std::move(field)).first->second;
}

const Field& ControlField() {
    return MakeField("control", {});
}

FitsImage Picture(int width, int height, const std::function<double(int x, int y)>& value) {
    FitsImage image;
    image.Width = width;
    image.Height = height;
    image.Data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.Data[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<float>(value(x, y));
        }
    }
    return image;
}

TEST(Halo, Solve3SolvesByCramersRule) {
    const auto solution = Halo::Solve3({2, 1, -1, -3, -1, 2, -2, 1, 2}, {8, -11, -3});
    ASSERT_TRUE(solution.has_value());
    EXPECT_NEAR((*solution)[0], 2, 1e-12);
    EXPECT_NEAR((*solution)[1], 3, 1e-12);
    EXPECT_NEAR((*solution)[2], -1, 1e-12);
    EXPECT_FALSE(Halo::Solve3({1, 2, 3, 2, 4, 6, 1, 0, 1}, {1, 2, 3}).has_value());
    EXPECT_FALSE(Halo::Solve3({1e-4, 0, 0, 0, 1e-3, 0, 0, 0, 1e-3}, {1, 1, 1}).has_value()); // determinant 1e-10
}

TEST(Halo, RingLevelRemovesAStraightGradient) {
    const FitsImage image = Picture(300, 300, [](int x, int y) { return 500 + 0.5 * x - 0.3 * y; });
    const double row = 120.7;
    const double column = 140.3;
    EXPECT_NEAR(Halo::RingLevel(image, row, column, 20, 40), 500 + 0.5 * column - 0.3 * row, 0.05);
}

TEST(Halo, RingLevelIgnoresStarsInsideTheRing) {
    // Bright pixels in a few places of the ring, as stars are, move no sector's median.
    const FitsImage image =
        Picture(300, 300, [](int x, int y) { return (x % 37 == 0 && y % 41 < 3) ? 60000.0 : 800.0; });
    EXPECT_NEAR(Halo::RingLevel(image, 150, 150, 20, 40), 800, 1e-9);
}

TEST(Halo, RingLevelNeedsMostOfTheRingInside) {
    const FitsImage image = Picture(300, 300, [](int, int) { return 700.0; });
    EXPECT_TRUE(std::isnan(Halo::RingLevel(image, 5, 5, 20, 40)));   // a corner: three quarters outside
    EXPECT_TRUE(std::isnan(Halo::RingLevel(image, 150, 0, 20, 40))); // an edge: four sectors left
    EXPECT_NEAR(Halo::RingLevel(image, 150, 25, 20, 40), 700, 1e-9); // six sectors left
    EXPECT_TRUE(std::isnan(Halo::RingLevel(image, 150, 150, 20, std::nan(""))));
}

TEST(Halo, CentroidFindsTheSaturatedCoreNearAPoint) {
    const FitsImage image = Picture(200, 200, [](int x, int y) {
        const double r2 = (x - 90.5) * (x - 90.5) + (y - 110.25) * (y - 110.25);
        return std::min(60000.0, 1000 + 1e6 * std::exp(-r2 / 18));
    });
    const PixelPosition core = Halo::Centroid(image, 100, 75);
    EXPECT_NEAR(core.Row, 110.25, 0.3);
    EXPECT_NEAR(core.Column, 90.5, 0.3);
    // A point outside the picture has no window: it is its own centre.
    EXPECT_EQ(Halo::Centroid(image, -100, 75), (PixelPosition{.Row = -100, .Column = 75}));
}

TEST(Halo, BrightestStarsChoosesSeparatedCores) {
    const Field& field = ControlField();
    const std::vector<PixelPosition> stars =
        Halo::BrightestStars(field.Generated.Image, field.Sky, field.Noise, 2 * OuterRadius);
    ASSERT_EQ(stars.size(), 3u);
    for (const auto& [x, y] : BrightStars) {
        EXPECT_TRUE(std::any_of(
            stars.begin(), stars.end(),
            [&](const PixelPosition& star) { return std::abs(star.Column - x) < 0.5 && std::abs(star.Row - y) < 0.5; }))
            << x << ", " << y;
    }
    // With a separation wider than the field, only the first core counts.
    EXPECT_EQ(Halo::BrightestStars(field.Generated.Image, field.Sky, field.Noise, 1000).size(), 1u);
    // With no block 200 noise units above the sky, no star.
    EXPECT_TRUE(Halo::BrightestStars(field.Generated.Image, field.Sky, 100 * field.Noise, 2 * OuterRadius).empty());
}

struct MeasureCase {
    std::string Name;
    std::vector<SyntheticHalo> Halos;
    std::optional<std::pair<double, double>> Spread; // expected range
    std::pair<double, double> Glow;                  // expected range, counts
};

void PrintTo(const MeasureCase& value, std::ostream* out) {
    *out << value.Name;
}

class HaloMeasureCases : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(HaloMeasureCases, Measure) {
    const MeasureCase& c = GetParam();
    const Field& field = MakeField(c.Name, c.Halos);
    const HaloMeasure halo = Halo::Measure(field.Generated.Image, field.Sky, field.Noise, Scale);
    ASSERT_TRUE(halo.Glow.has_value());
    EXPECT_GE(*halo.Glow, c.Glow.first);
    EXPECT_LE(*halo.Glow, c.Glow.second);
    ASSERT_EQ(halo.Spread.has_value(), c.Spread.has_value()) << halo.ToString();
    if (c.Spread) {
        EXPECT_GE(*halo.Spread, c.Spread->first);
        EXPECT_LE(*halo.Spread, c.Spread->second);
    }
}

// The noise of these fields is about 42 counts (read noise and the sky's shot noise), so a spread needs the inner
// excesses of the three stars to add up to about 210 counts.
INSTANTIATE_TEST_SUITE_P(
    Halo, HaloMeasureCases,
    ::testing::Values(
        // Clean stars: the inner rings hold only sky, within a few counts.
        MeasureCase{"Control", {}, std::nullopt, {-8, 8}},
        // A thin ring at 18 pixels (72 arcseconds) lies in the inner ring, whose median sees about three quarters of
        // the crest; nothing reaches the outer ring.
        MeasureCase{"ThinRing",
                    {{.Radius = 18, .Width = 3, .Level = HaloLevel, .MinStarFlux = 1e6}},
                    {{-0.05, 0.05}},
                    {0.65 * HaloLevel, 0.85 * HaloLevel}},
        // A broad glow (a Gaussian of sigma 40 pixels) reaches the outer ring at about half its inner level.
        MeasureCase{"BroadGlow",
                    {{.Radius = 0, .Width = 40, .Level = HaloLevel, .MinStarFlux = 1e6}},
                    {{0.35, 0.55}},
                    {0.85 * HaloLevel, 0.95 * HaloLevel}},
        // A faint ring is seen as glow, but its excesses are too small for a spread.
        MeasureCase{"FaintRing",
                    {{.Radius = 18, .Width = 3, .Level = 30, .MinStarFlux = 1e6}},
                    std::nullopt,
                    {0.65 * 30 - 8, 0.85 * 30 + 8}},
        // Rings darker than the sky around them give a negative glow and no spread.
        MeasureCase{"DarkRing",
                    {{.Radius = 18, .Width = 3, .Level = -60, .MinStarFlux = 1e6}},
                    std::nullopt,
                    {-0.85 * 60 - 8, -0.65 * 60 + 8}}),
    [](const ::testing::TestParamInfo<MeasureCase>& info) { return info.param.Name; });

TEST(Halo, MeasureNeedsNoiseAndRoomForTheRings) {
    const Field& field = ControlField();
    const FitsImage& image = field.Generated.Image;
    EXPECT_EQ(Halo::Measure(image, field.Sky, 0, Scale), HaloMeasure{});
    EXPECT_EQ(Halo::Measure(image, field.Sky, std::nan(""), Scale), HaloMeasure{});
    // Above 22.8 arcseconds per pixel the outer ring is narrower than 12 pixels.
    EXPECT_EQ(Halo::Measure(image, field.Sky, field.Noise, 22.9), HaloMeasure{});
    EXPECT_TRUE(Halo::Measure(image, field.Sky, field.Noise, 22.8).Glow.has_value());
    // Without a scale, 0.91 arcseconds per pixel: an outer ring of 301 pixels needs a side of 602.
    const Field& small = MakeField("side 600", {}, 600, {{296.5, 300}});
    const Field& large = MakeField("side 610", {}, 610, {{296.5, 300}});
    EXPECT_EQ(Halo::Measure(small.Generated.Image, small.Sky, small.Noise, std::nullopt), HaloMeasure{});
    const HaloMeasure unscaled = Halo::Measure(large.Generated.Image, large.Sky, large.Noise, std::nullopt);
    EXPECT_TRUE(unscaled.Glow.has_value());
    EXPECT_EQ(Halo::Measure(large.Generated.Image, large.Sky, large.Noise, 0.91), unscaled);
    EXPECT_EQ(Halo::Measure(large.Generated.Image, large.Sky, large.Noise, 0), unscaled);
}

TEST(Halo, MeasureIsTheSameOnEveryThreadCount) {
    const Field& field = MakeField("BroadGlow", {{.Radius = 0, .Width = 40, .Level = HaloLevel, .MinStarFlux = 1e6}});
    HaloMeasure single;
    tbb::task_arena(1).execute([&] { single = Halo::Measure(field.Generated.Image, field.Sky, field.Noise, Scale); });
    EXPECT_EQ(single, Halo::Measure(field.Generated.Image, field.Sky, field.Noise, Scale));
}

} // namespace
} // namespace halvorn
