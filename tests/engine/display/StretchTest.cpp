/*
 * Pins down how Stretch turns a plane of counts into a display curve, and a count into a level
 * from 0 to 1. Many tests build a curve from a synthetic star frame or a small handmade plane and
 * read it back through Level, Map or LevelRgb; others call the steps beneath with numbers that can
 * be worked out by hand. A curve holds Black, Median and Noise as fractions of Maximum, so the
 * tests multiply by Maximum to return to counts.
 */
#include "display/Stretch.h"

#include "common/NanOrder.h"
#include "support/DisplayPrinters.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace halvorn {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// A 512 x 512 sky of 1000 counts with noise 20 and a few bright stars, clipped at 60000.
testing::SyntheticFrame SkyFrame() {
    testing::SyntheticFrameSettings settings{
        .Width = 512, .Height = 512, .Seed = 7, .SkyLevel = 1000, .ReadNoise = 20, .ClipLevel = 60000};
    settings.Stars = testing::RandomStarField(
        {.Count = 40, .Width = 512, .Height = 512, .MinFlux = 20000, .MaxFlux = 2'000'000, .Seed = 7});
    return testing::MakeSyntheticFrame(settings);
}

// After the plane and its size, Build takes the sampling step, the level the sky should reach, the
// black point in sigmas from the median, the white point as a fraction of the maximum, the choice
// of the hyperbolic curve, a sky and a noise in counts, and a noise ratio. NaN for the sky or the
// noise leaves the value measured from the sample in place.
Stretch::Curve AutoCurve(const FitsImage& image, double target, bool hyperbolic) {
    return Stretch::Build(image.Data, image.Width, image.Height, 1, target, -2.8, 1.0, hyperbolic, NaN, NaN, 1.0);
}

TEST(StretchTest, SkyLandsOnTheTargetAndTheBlackPointSitsBelowIt) {
    const auto frame = SkyFrame();
    for (const bool hyperbolic : {false, true}) {
        SCOPED_TRACE(hyperbolic);
        const auto curve = AutoCurve(frame.Image, 0.1, hyperbolic);
        const double sky = curve.Median * curve.Maximum;
        const double noise = curve.Noise * curve.Maximum;
        EXPECT_NEAR(sky, 1000, 3);
        EXPECT_NEAR(noise, 20, 2);
        EXPECT_NEAR(Stretch::Level(curve, sky), 0.1, 1e-6);
        // Distance of the black point below the sky, in sigmas. It may exceed 2.8 because a dark
        // reference taken from the low percentiles can push the black point further down.
        const double blackSigmas = (sky - curve.Black * curve.Maximum) / noise;
        EXPECT_GE(blackSigmas, 2.8 - 1e-9);
        EXPECT_LE(blackSigmas, 4.0);
        EXPECT_EQ(Stretch::Level(curve, curve.Maximum), 1.0);
        EXPECT_EQ(Stretch::Level(curve, curve.Black * curve.Maximum), 0.0);
        double previous = 0;
        // The walk begins in the clipped part: with the bounds above, the black point is no lower
        // than 997 - 4 * 22 = 909 counts. It therefore also covers the step from black into the
        // rising curve.
        for (double value = 900; value < 60000; value *= 1.05) {
            const double level = Stretch::Level(curve, value);
            EXPECT_GE(level, previous) << value;
            previous = level;
        }
        // Only one of the two parameters bends a curve. A midtone of 0.5 is neutral and leaves the
        // work to Beta, while a Beta of 0 leaves it to the midtone; a Beta above 0.1 shows that
        // the solver went past its smallest strength.
        if (hyperbolic) {
            EXPECT_GT(curve.Beta, 0.1);
            EXPECT_EQ(curve.Midtone, 0.5);
        } else {
            EXPECT_EQ(curve.Beta, 0);
        }
    }
}

TEST(StretchTest, PlanesWithoutPositiveFiniteValuesGiveTheIdentityCurve) {
    const std::vector<std::vector<float>> planes = {{0, 0, 0, 0}, {-1, -5, 0, -2}, {NaNf, Inf, -Inf, NaNf}, {}};
    for (const auto& plane : planes) {
        // The width serves as the height too: four values make a 2 x 2 plane, and the empty plane
        // is 0 x 0.
        const int width = plane.empty() ? 0 : 2;
        const auto curve = Stretch::Build(plane, width, width, 1, 0.1, -2.8, 1.0, false, NaN, NaN, 1.0);
        EXPECT_EQ(curve, (Stretch::Curve{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1}));
        EXPECT_DOUBLE_EQ(Stretch::Level(curve, 0.25), 0.25);
        EXPECT_EQ(Stretch::Level(curve, -3), 0.0);
        EXPECT_EQ(Stretch::Level(curve, 7), 1.0);
    }
}

TEST(StretchTest, MaximumIgnoresInfinitiesAndCoversTheWholePlaneNotOnlyTheSample) {
    // Step 2 samples only even columns of even rows; the maximum 500 sits at an odd column.
    std::vector<float> plane(16, 10.0f);
    // Index 1 is column 1 of row 0, which the sampling grid skips, while index 2 lies on the grid,
    // so the infinity has to be rejected by the sampling as well as by the search for the maximum.
    plane[1] = 500;
    plane[2] = Inf;
    const auto curve = Stretch::Build(plane, 4, 4, 2, 0.1, -2.8, 1.0, false, NaN, NaN, 1.0);
    EXPECT_EQ(curve.Maximum, 500);
}

TEST(StretchTest, FewPositiveValuesLeaveTheBlackPointOnThePlainNoise) {
    // Ten positive values among zeros: the low percentiles are 0, so the dark reference does not move the black
    // point and it lies exactly 2.8 plain sigmas below the median.
    std::vector<float> plane(100, 0.0f);
    for (int i = 0; i < 10; ++i) {
        plane[static_cast<std::size_t>(i) * 7] = 100.0f + static_cast<float>(i * i);
    }
    const auto curve = Stretch::Build(plane, 10, 10, 1, 0.1, -2.8, 1.0, false, NaN, NaN, 1.0);
    // FirstPositivePercentile answers 0 until there are 16 positive values, and this plane has
    // ten.
    EXPECT_EQ(Stretch::FirstPositivePercentile(Stretch::Sample(plane, 10, 10, 1), 0.003), 0.0);
    EXPECT_DOUBLE_EQ(curve.Black, curve.Median - 2.8 * curve.Noise);
}

TEST(StretchTest, FitSelectsTheSameOrderStatisticsASortWould) {
    // A sample in no order, with NaN, negative and zero values that sort below the positive tail.
    std::vector<double> sample;
    // 3001 is prime and does not divide 7919, so the first 3001 steps give each whole number from
    // -40 to 2960 once in scattered order. The other 1999 steps repeat some of them, so the
    // selection also meets ties.
    for (int i = 0; i < 5000; ++i) {
        sample.push_back(static_cast<double>((i * 7919) % 3001) - 40.0);
    }
    sample[17] = NaN;
    sample[4000] = NaN;
    const double maximum = 4000;
    const auto curve = Stretch::Fit(sample, maximum, 0.1, -2.8, 1.0, false, NaN, NaN, 1.0);

    std::vector<double> sorted = sample;
    // The division comes before the ranking, as the results are compared for exact equality and
    // the curve holds fractions of the maximum.
    for (double& value : sorted) {
        value /= maximum;
    }
    // Plain less-than is no strict weak ordering once NaN is present, and std::sort requires one;
    // NanOrder gives NaN a fixed place.
    std::sort(sorted.begin(), sorted.end(), NanOrder{});
    EXPECT_EQ(curve.Median, Stretch::Percentile(sorted, 0.5));
    const double median = curve.Median;
    std::vector<double> deviations;
    for (const double value : sorted) {
        deviations.push_back(std::abs(value - median));
    }
    std::sort(deviations.begin(), deviations.end(), NanOrder{});
    // The factor 1.4826 turns a median absolute deviation into the standard deviation of normally
    // distributed noise.
    EXPECT_EQ(curve.Noise, 1.4826 * Stretch::Percentile(deviations, 0.5));
    // A maximum of 0 cannot scale anything, so Fit falls back to the identity curve.
    EXPECT_EQ(Stretch::Fit(sample, 0, 0.1, -2.8, 1.0, false, NaN, NaN, 1.0),
              (Stretch::Curve{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1}));
}

TEST(StretchTest, WhitePointIsClampedAndTheBlackPointStaysBelowIt) {
    const auto frame = SkyFrame();
    const auto& image = frame.Image;
    const auto high = Stretch::Build(image.Data, image.Width, image.Height, 2, 0.1, -2.8, 2.0, false, NaN, NaN, 1);
    EXPECT_EQ(high.White, 1.0);
    const auto low = Stretch::Build(image.Data, image.Width, image.Height, 2, 0.1, -2.8, 1e-5, false, NaN, NaN, 1);
    // The white point is raised from 1e-5 to 0.001, far below the sky, which is at least about
    // 1000 / 60000 = 0.017 of the maximum. The black point taken from the sky would lie above that
    // white point, so it is held to 0.99 of it.
    EXPECT_EQ(low.White, 0.001);
    EXPECT_LE(low.Black, 0.99 * 0.001);
}

TEST(StretchTest, HyperbolicStrengthIsTheSmallestWhenTheSkyIsAlreadyAtTheTarget) {
    // Without stars the maximum is a few sigmas above the sky, so the normalised sky is far above a target of
    // 0.0001, which is clamped to 0.01.
    const auto frame = testing::MakeSyntheticFrame({.Width = 128, .Height = 128, .SkyLevel = 1000, .ReadNoise = 20});
    const auto curve = AutoCurve(frame.Image, 0.0001, true);
    EXPECT_EQ(curve.Beta, 0.1);
    // The arguments are sky, toe and target. A sky already at its target gets the lower bound of
    // 0.1; otherwise the strength found must carry the sky to the target when put back into
    // Hyperbolic, as the next check does.
    EXPECT_EQ(Stretch::SolveHyperbolicBeta(0.3, 0.1, 0.3), 0.1);
    const double beta = Stretch::SolveHyperbolicBeta(0.01, 0.005, 0.2);
    EXPECT_NEAR(Stretch::Hyperbolic(beta, 0.005, 0.01), 0.2, 1e-9);
}

TEST(StretchTest, HyperbolicToeMeetsTheArcsineBranch) {
    for (const double toe : {0.02, 0.1, 0.18}) {
        // Values below the toe take another branch than those from the toe up. Probing just below
        // it and right at it would reveal a jump between the two.
        const double below = Stretch::Hyperbolic(50, toe, toe - 1e-9);
        const double at = Stretch::Hyperbolic(50, toe, toe);
        EXPECT_NEAR(below, at, 1e-6) << toe;
    }
    // A strength of 0 or NaN returns the value unbent; with a usable strength, values outside 0 to
    // 1 end at the nearer limit.
    EXPECT_EQ(Stretch::Hyperbolic(0, 0.1, 0.3), 0.3);
    EXPECT_EQ(Stretch::Hyperbolic(NaN, 0.1, 0.3), 0.3);
    EXPECT_EQ(Stretch::Hyperbolic(10, 0.1, -1), 0.0);
    EXPECT_EQ(Stretch::Hyperbolic(10, 0.1, 2), 1.0);
}

TEST(StretchTest, MidtoneTransferCarriesASkyToTheTarget) {
    EXPECT_EQ(Stretch::Mtf(0.1, 0.1), 0.5);
    EXPECT_EQ(Stretch::Mtf(0.3, 0), 0.0);
    EXPECT_EQ(Stretch::Mtf(0.3, 1), 1.0);
    EXPECT_DOUBLE_EQ(Stretch::Mtf(0.5, 0.37), 0.37);
    for (const double sky : {0.001, 0.02, 0.3}) {
        // Mtf solves for its own midtone: given the target as midtone, it returns the midtone that
        // carries the sky there. For a sky of 0.3, Mtf(0.15, 0.3) = 0.255 / 0.36 = 0.7083, and
        // Mtf(0.7083, 0.3) is 0.15 again.
        const double midtone = Stretch::Mtf(0.15, sky);
        EXPECT_NEAR(Stretch::Mtf(midtone, sky), 0.15, 1e-12) << sky;
    }
}

TEST(StretchTest, MapRoundsHalfToEvenAndTreatsNaNAsBlack) {
    const Stretch::Curve identity{.Maximum = 255, .Black = 0, .Midtone = 0.5, .White = 1};
    // The rounding checks mean something only if the scaled levels are exact halves, so this is
    // asserted first. Rounding half up would turn 0.5 into 1 and 2.5 into 3.
    ASSERT_EQ(255 * Stretch::Level(identity, 0.5), 0.5);
    ASSERT_EQ(255 * Stretch::Level(identity, 1.5), 1.5);
    EXPECT_EQ(Stretch::Map(identity, 0.5), 0);
    EXPECT_EQ(Stretch::Map(identity, 1.5), 2);
    EXPECT_EQ(Stretch::Map(identity, 2.5), 2);
    EXPECT_EQ(Stretch::Map(identity, 254.6), 255);
    EXPECT_EQ(Stretch::Map(identity, 1e30), 255);
    EXPECT_EQ(Stretch::Map(identity, -4), 0);
    EXPECT_EQ(Stretch::Map(identity, NaN), 0);
    EXPECT_EQ(Stretch::Level(identity, NaN), 0.0);
}

TEST(StretchTest, ToeLiftsOnlyTheShadowsBelowItsKnee) {
    const Stretch::Curve plain{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1};
    Stretch::Curve toed = plain;
    toed.Toe = 0.052; // knee at 0.1
    // Below the knee the toe lowers the level; from the knee upward both curves agree exactly.
    EXPECT_LT(Stretch::Level(toed, 0.05), Stretch::Level(plain, 0.05));
    EXPECT_EQ(Stretch::Level(toed, 0.1), Stretch::Level(plain, 0.1));
    EXPECT_EQ(Stretch::Level(toed, 0.5), Stretch::Level(plain, 0.5));
}

TEST(StretchTest, SampleKeepsFinitePositiveValuesOnTheGrid) {
    // 5 x 3, step 2: rows 0 and 2, columns 0, 2 and 4.
    const std::vector<float> plane = {1,  9, NaNf, 9, 3, //
                                      9,  9, 9,    9, 9, //
                                      -1, 9, Inf,  9, 5};
    EXPECT_EQ(Stretch::Sample(plane, 5, 3, 2), (std::vector<double>{1, 3, 5}));
    // Of the 15 values, NaN, -1 and infinity drop out, which leaves 12.
    EXPECT_EQ(Stretch::Sample(plane, 5, 3, 1).size(), 12u);
}

TEST(StretchTest, PercentilesRoundTheirRankHalfAwayFromZero) {
    const std::vector<double> four = {1, 2, 3, 4};
    // The rank is the fraction times the count less one, here 0.5 * 3; fractions above 1 stop at
    // the last value and an empty list gives 0.
    EXPECT_EQ(Stretch::Percentile(four, 0.5), 3); // rank 1.5 -> 2
    EXPECT_EQ(Stretch::Percentile(four, 0.0), 1);
    EXPECT_EQ(Stretch::Percentile(four, 2.0), 4);
    EXPECT_EQ(Stretch::Percentile({}, 0.5), 0);

    std::vector<double> tail = {-2, 0, 0};
    for (int i = 1; i <= 15; ++i) {
        tail.push_back(i);
    }
    EXPECT_EQ(Stretch::FirstPositivePercentile(tail, 0.5), 0); // 15 positive values are too few
    // The sixteenth positive value makes the tail large enough. Ranks now count from index 3,
    // behind -2 and the two zeros.
    tail.push_back(16);
    EXPECT_EQ(Stretch::FirstPositivePercentile(tail, 0.0), 1);
    EXPECT_EQ(Stretch::FirstPositivePercentile(tail, 0.5), 9); // 3 + round(7.5) = 11 -> value 9
    EXPECT_EQ(Stretch::FirstPositivePercentile(tail, 1.0), 16);
}

TEST(StretchTest, GivenSkyAndNoiseReplaceTheSampleOnes) {
    const auto frame = SkyFrame();
    const auto& image = frame.Image;
    const auto free = AutoCurve(image, 0.1, false);
    // 950 lies below the measured sky of about 1000 and so replaces it. The noise is checked only
    // as a lower bound.
    const auto given = Stretch::Build(image.Data, image.Width, image.Height, 1, 0.1, -2.8, 1.0, false, 950, 40, 1.0);
    EXPECT_DOUBLE_EQ(given.Median * given.Maximum, 950);
    EXPECT_GE(given.Noise * given.Maximum, 40 - 1e-9);
    // A sky floor above the sample median leaves the median alone.
    const auto above = Stretch::Build(image.Data, image.Width, image.Height, 1, 0.1, -2.8, 1.0, false, 5000, NaN, 1.0);
    EXPECT_EQ(above.Median, free.Median);
    EXPECT_EQ(above.Noise, free.Noise);
}

TEST(StretchTest, NoiseRatioWidensTheShadows) {
    const auto frame = SkyFrame();
    const auto& image = frame.Image;
    const auto plain = AutoCurve(image, 0.1, false);
    const auto wide = Stretch::Build(image.Data, image.Width, image.Height, 1, 0.1, -2.8, 1.0, false, NaN, NaN, 3);
    EXPECT_LT(wide.Black, plain.Black);
}

TEST(StretchTest, BuildDoesNotDependOnTheThreadCount) {
    const auto frame = SkyFrame();
    Stretch::Curve one;
    Stretch::Curve many;
    // The arenas limit the parallel work to one and to eight threads. The comparison is exact, so
    // even a difference in the last bit from another split of the work would fail.
    tbb::task_arena(1).execute([&] { one = AutoCurve(frame.Image, 0.1, false); });
    tbb::task_arena(8).execute([&] { many = AutoCurve(frame.Image, 0.1, false); });
    EXPECT_EQ(one, many);
}

TEST(StretchTest, LevelRgbWithoutKeepOrTintIsThePlainLevels) {
    const auto curve = AutoCurve(SkyFrame().Image, 0.1, false);
    // The three samples are followed by the share of colour to keep, the strength of the core tint
    // and the tint's red, green and blue.
    const auto levels = Stretch::LevelRgb(curve, 3000, 1500, 1200, 0, 0, 1, 1, 1);
    EXPECT_EQ(levels, (Stretch::Rgb{.Red = Stretch::Level(curve, 3000),
                                    .Green = Stretch::Level(curve, 1500),
                                    .Blue = Stretch::Level(curve, 1200)}));
}

TEST(StretchTest, LevelRgbKeepsGreyGreyAndStarColoursStronger) {
    const auto curve = AutoCurve(SkyFrame().Image, 0.1, false);
    for (const double value : {900.0, 1000.0, 1400.0, 5000.0, 30000.0}) {
        const auto grey = Stretch::LevelRgb(curve, value, value, value, 0.55, 0, 1, 1, 1);
        EXPECT_EQ(grey.Red, grey.Green) << value;
        EXPECT_EQ(grey.Green, grey.Blue) << value;
        EXPECT_NEAR(grey.Green, Stretch::Level(curve, value), 1e-9) << value;
    }
    // A red star: its excess over the sky is three times redder than green. The plain stretch squeezes the ratio;
    // the colour-keeping one keeps more of it.
    const double sky = curve.Median * curve.Maximum;
    const double red = sky + 1500;
    const double green = sky + 500;
    const auto plainLevels = Stretch::LevelRgb(curve, red, green, green, 0, 0, 1, 1, 1);
    const auto kept = Stretch::LevelRgb(curve, red, green, green, 0.55, 0, 1, 1, 1);
    const double skyLevel = Stretch::Level(curve, sky);
    // Levels are taken relative to the sky's level, because the colour of a star lies in its
    // excess: 1500 against 500 counts is a ratio of 3, which the kept colour may approach but not
    // exceed.
    const double plainRatio = (plainLevels.Red - skyLevel) / (plainLevels.Green - skyLevel);
    const double keptRatio = (kept.Red - skyLevel) / (kept.Green - skyLevel);
    EXPECT_GT(keptRatio, plainRatio + 0.1);
    EXPECT_LE(keptRatio, 3.0 + 1e-9);
}

TEST(StretchTest, CoreTintPullsBrightCoresTowardTheTintColour) {
    const auto curve = AutoCurve(SkyFrame().Image, 0.1, false);
    const double core = 0.9 * curve.Maximum;
    const auto untinted = Stretch::LevelRgb(curve, core, core, core, 0.55, 0, 1, 1, 1);
    // The three samples are equal, so the order of the resulting channels can come only from the
    // tint of 1, 0.6 and 0.3.
    const auto tinted = Stretch::LevelRgb(curve, core, core, core, 0.55, 1, 1, 0.6, 0.3);
    EXPECT_EQ(untinted.Red, untinted.Blue);
    EXPECT_GT(tinted.Red, tinted.Green);
    EXPECT_GT(tinted.Green, tinted.Blue);
}

} // namespace
} // namespace halvorn
