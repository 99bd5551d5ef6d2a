/*
 * Checks when a picture is judged too full of clouds for gradient removal. Synthetic skies go
 * through the whole of Assess: a ramp to keep, a cloud field to skip, a picture with too few tiles
 * to judge and a run stopped in advance. The decision itself is then tested without pictures, by
 * giving SkipAdvised and QuadrantEmpty numbers on either side of their limits.
 */
#include "process/GradientAssessment.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/GradientTiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace halvorn::GradientFit {
namespace {

constexpr int Width = 640;
constexpr int Height = 427;

// A faint ramp (a few tile noises across the field) under the noise.
std::vector<float> RampSky(unsigned seed) {
    // The fixed seed makes runs repeatable, but std::normal_distribution may give other numbers
    // with another standard library, so the tests compare with limits, not with exact pixels.
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 0.0005F);
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // From corner to corner the ramp gains less than 0.0006, hardly more than the noise of
            // a single pixel.
            plane[static_cast<std::size_t>(y) * Width + x] =
                0.1F + 0.0004F * static_cast<float>(x) / Width + 0.0002F * static_cast<float>(y) / Height + noise(random);
        }
    }
    return plane;
}

// Clouds of many sizes over the whole field but for a clear patch of sky in its middle.
std::vector<float> MilkyWay(unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 0.0005F);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Cloud {
        double X, Y, Radius, Amplitude;
    };
    std::vector<Cloud> clouds;
    while (clouds.size() < 600) {
        // Braces evaluate from left to right, so the draws go to X, Y, radius and amplitude in a
        // fixed order.
        const Cloud cloud{unit(random) * Width, unit(random) * Height, 8 + 17 * unit(random),
                          0.02 + 0.04 * unit(random)};
        // Clouds too near the middle are drawn again until 600 are kept. A radius of 25 needs a
        // distance above 90 + 2 * 25 = 140 pixels, so within 90 pixels of the middle a cloud adds
        // less than exp(-4), about 2 %, of its amplitude.
        if (std::hypot(cloud.X - Width / 2.0, cloud.Y - Height / 2.0) > 90 + 2 * cloud.Radius) {
            clouds.push_back(cloud);
        }
    }
    std::vector<double> sky(static_cast<std::size_t>(Width) * Height, 0.1);
    for (const Cloud& c : clouds) {
        // Beyond four radii a cloud adds nothing a float would hold.
        const int x0 = std::max(0, static_cast<int>(c.X - 4 * c.Radius));
        const int x1 = std::min(Width, static_cast<int>(c.X + 4 * c.Radius) + 1);
        const int y0 = std::max(0, static_cast<int>(c.Y - 4 * c.Radius));
        const int y1 = std::min(Height, static_cast<int>(c.Y + 4 * c.Radius) + 1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const double dx = (x - c.X) / c.Radius;
                const double dy = (y - c.Y) / c.Radius;
                sky[static_cast<std::size_t>(y) * Width + x] += c.Amplitude * std::exp(-(dx * dx + dy * dy));
            }
        }
    }
    std::vector<float> plane(sky.size());
    for (std::size_t i = 0; i < sky.size(); ++i) {
        plane[i] = static_cast<float>(sky[i]) + noise(random);
    }
    return plane;
}

TEST(GradientAssessment, APlainRampIsCleanSkyEverywhere) {
    const std::vector<float> plane = RampSky(1);
    const std::vector<std::span<const float>> planes{plane};
    const GradientAdvice advice = Assess(planes, Width, Height, {}, NumberCulture::Invariant());
    EXPECT_FALSE(advice.ShouldSkip);
    EXPECT_EQ(advice.Reason, "");
    EXPECT_EQ(advice.EmptyQuadrants, 0);
    EXPECT_GT(advice.CleanSkyFraction, 0.9);
}

TEST(GradientAssessment, AFieldOfCloudsAndDustIsSkippedWithItsCleanShare) {
    const std::vector<float> plane = MilkyWay(2);
    const std::vector<std::span<const float>> planes{plane};
    NumberCulture culture;
    // The expected text below is formatted with this same culture, so the reason has to use the
    // culture passed in.
    culture.PercentPattern = "n%";
    const GradientAdvice advice = Assess(planes, Width, Height, {}, culture);
    ASSERT_TRUE(advice.ShouldSkip) << advice.ToString();
    EXPECT_GE(advice.StructureContrastSigma, 4.5);
    EXPECT_EQ(advice.Reason, "Filled with extended nebulosity / Milky Way clouds and dark dust (" +
                                 culture.Format(advice.CleanSkyFraction, "P0") +
                                 " plain sky) - gradient removal is not recommended as it would subtract faint clouds "
                                 "and darken dust lanes.");
    EXPECT_NE(advice.Reason.find("%"), std::string::npos);
}

TEST(GradientAssessment, FifteenValidTilesAreNotJudged) {
    // 32 x 32 tiles of 10 x 10 pixels, fifteen of them holding sky.
    std::vector<float> plane(320 * 320, 0.0F);
    for (int tile = 0; tile < 15; ++tile) {
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // Steps of 20 put each block on exactly one tile: block 14 starts at x = 280, y =
                // 120. The zeros around the blocks are blank and make no valid tiles.
                plane[static_cast<std::size_t>(y + 20 * (tile % 8)) * 320 + x + 20 * tile] = 0.1F + 0.01F * tile;
            }
        }
    }
    const std::vector<std::span<const float>> planes{plane};
    const GradientAdvice advice = Assess(planes, 320, 320, {}, NumberCulture::Invariant());
    // Too few tiles give the default advice: no skip and a clean share of 1.
    EXPECT_EQ(advice, GradientAdvice{});
    EXPECT_EQ(advice.CleanSkyFraction, 1);
}

TEST(GradientAssessment, AStopEndsItCancelled) {
    const std::vector<float> plane = RampSky(3);
    const std::vector<std::span<const float>> planes{plane};
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Assess(planes, Width, Height, stop.get_token(), NumberCulture::Invariant()), Cancelled);
}

struct RuleCase {
    const char* Name;
    double BorderShare;
    double CleanShare;
    int EmptyQuadrants;
    double Contrast;
    double Darkness;
    bool Skip;
};

class GradientSkipRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(GradientSkipRule, DecidesInTheRulesOrder) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(SkipAdvised(c.BorderShare, c.CleanShare, c.EmptyQuadrants, c.Contrast, c.Darkness), c.Skip);
}

// Neighbouring cases enclose the limits: a border share of 0.39 can skip and 0.4 keeps, a contrast
// of 4.5 can skip and 4.49 keeps. Given both, a clean share of 0.25 is enough to skip, as are two
// empty quadrants, one with a clean share of 0.34, or a contrast of 6.5 with a darkness of 2.8. A
// limit that moves takes the cases on both its sides along.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, GradientSkipRule,
    ::testing::Values(RuleCase{"CleanBorderAndSkyKeeps", 0.42, 0.3, 0, 50, 50, false},
                      RuleCase{"BorderJustBelowButNoSkipRule", 0.41, 0.2, 0, 4.5, 0, false},
                      RuleCase{"LittleSkyFaintStructureKeeps", 0.1, 0.1, 0, 4.49, 0, false},
                      RuleCase{"LittleSkyIsSkipped", 0.39, 0.25, 0, 4.5, 0, true},
                      RuleCase{"CleanShareAtTheLimitKeeps", 0.39, 0.26, 0, 4.5, 0, false},
                      RuleCase{"TwoEmptyQuadrantsSkip", 0.39, 0.9, 2, 4.5, 0, true},
                      RuleCase{"OneEmptyQuadrantWithLittleSkySkips", 0.39, 0.34, 1, 4.5, 0, true},
                      RuleCase{"OneEmptyQuadrantWithEnoughSkyKeeps", 0.39, 0.35, 1, 4.5, 0, false},
                      RuleCase{"DeepDarkStrongStructureSkips", 0.39, 0.5, 0, 6.5, 2.8, true},
                      RuleCase{"DeepDarkWeakerStructureKeeps", 0.39, 0.5, 0, 6.49, 2.8, false},
                      RuleCase{"EmptyQuadrantBreaksTheFirstRule", 0.5, 0.2, 1, 5, 0, false},
                      RuleCase{"BorderAtTheSkipLimitKeeps", 0.4, 0.1, 3, 10, 10, false}),
    [](const auto& info) { return info.param.Name; });

TEST(GradientQuadrants, AQuadrantOfThreeValidTilesIsNeverEmpty) {
    EXPECT_FALSE(QuadrantEmpty(3, 0));
    // Two clean tiles are needed even where 8 % asks for less: 8 % of 4 is 0.32, yet one clean
    // tile still leaves the quadrant empty.
    EXPECT_TRUE(QuadrantEmpty(4, 1));
    EXPECT_FALSE(QuadrantEmpty(4, 2));
    // 8 % of 100 tiles: 8 clean tiles needed.
    EXPECT_TRUE(QuadrantEmpty(100, 7));
    EXPECT_FALSE(QuadrantEmpty(100, 8));
}

} // namespace
} // namespace halvorn::GradientFit
