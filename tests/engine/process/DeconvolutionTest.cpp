/*
 * Tests the deconvolution from its small parts up: iteration count, kernel, convolution, sky
 * estimate, damping curve and star width first, then whole runs of Apply. Pictures are row-major
 * float vectors, handed to Apply as spans together with width, height, a star width (0 asks for it
 * to be measured), a strength, a progress callback and a stop token. StarField and WingedStarField
 * generate noisy skies with stars at known places, and RingsOf compares one star before and after
 * in units of the noise. That comparison serves both the generated winged field and a real stack,
 * which a fixture builds once and whose test is skipped when its frames are absent.
 */
#include "process/Deconvolution.h"

#include "common/OperationErrors.h"
#include "measure/FrameAnalyzer.h"
#include "measure/Star.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "process/PlaneLuminance.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "workflow/StackNight.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>

namespace halvorn {
namespace {

constexpr int Side = 256;

// A field of round Gaussian stars of the given FWHM on a sky of 100 with Gaussian noise, on a grid so that none
// touches another or the edge.
std::vector<float> StarField(double fwhm, double noise, unsigned seed = 7) {
    // A Gaussian's full width at half maximum is 2 * sqrt(2 * ln 2), about 2.3548, times its
    // sigma, so a FWHM of 4 gives a sigma of about 1.70.
    const double sigma = fwhm / 2.3548;
    std::vector<float> plane(static_cast<std::size_t>(Side) * Side, 100.0F);
    // The fixed seed repeats the same field from run to run. The algorithm of normal_distribution
    // is left to the standard library, though, so pixel values may differ between platforms and
    // expectations on this field need tolerances.
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0, noise);
    for (float& value : plane) {
        value += static_cast<float>(jitter(random));
    }
    // Centres run 24, 56, ... 216, seven each way. A star is drawn 12 pixels to either side, so
    // neighbours 32 apart leave 7 untouched pixels between them, and the last one ends at 228 of
    // 256.
    for (int cy = 24; cy < Side - 20; cy += 32) {
        for (int cx = 24; cx < Side - 20; cx += 32) {
            // The true centre lies off the pixel grid, so the brightest pixel stays a little below
            // the star's peak.
            const double x0 = cx + 0.3;
            const double y0 = cy - 0.2;
            // Peaks vary from 400 to 520 above the sky. The star at (24, 24) has 48 % 7 = 6 and so
            // the highest, 520.
            const double peak = 400 + 20 * ((cx + cy) % 7);
            for (int y = cy - 12; y <= cy + 12; ++y) {
                for (int x = cx - 12; x <= cx + 12; ++x) {
                    const double r2 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
                    plane[static_cast<std::size_t>(y) * Side + x] +=
                        static_cast<float>(peak * std::exp(-r2 / (2 * sigma * sigma)));
                }
            }
        }
    }
    return plane;
}

// The brightest value round a star: higher when the star is sharper.
float PeakNear(const std::vector<float>& plane, int cx, int cy) {
    // Starting from 0 suits planes with a positive sky; a window of negative values would give 0.
    // The 7 by 7 window is not clipped, so the centre must lie at least 3 pixels inside the plane.
    float peak = 0;
    for (int y = cy - 3; y <= cy + 3; ++y) {
        for (int x = cx - 3; x <= cx + 3; ++x) {
            peak = std::max(peak, plane[static_cast<std::size_t>(y) * Side + x]);
        }
    }
    return peak;
}

struct IterationCase {
    double Strength;
    int Iterations;
};

class DeconvolutionIterations : public ::testing::TestWithParam<IterationCase> {};

TEST_P(DeconvolutionIterations, FollowTheStrengthRoundedHalvesToEven) {
    EXPECT_EQ(Deconvolution::IterationsFor(GetParam().Strength), GetParam().Iterations);
}

// The cases fit 4 + 16 * strength with the strength held to 0..1. The two small fractions are
// exact in binary and land on halves: 0.03125 gives 4.5, which goes down to the even 4, and
// 0.09375 gives 5.5, which goes up to the even 6. Rounding halves upwards would turn the first
// into 5. NaN counts as no strength.
INSTANTIATE_TEST_SUITE_P(Strengths, DeconvolutionIterations,
                         ::testing::Values(IterationCase{0, 4}, IterationCase{1, 20}, IterationCase{0.5, 12},
                                           IterationCase{-3, 4}, IterationCase{7, 20}, IterationCase{0.03125, 4},
                                           IterationCase{0.09375, 6}, IterationCase{std::nan(""), 4}));

TEST(Deconvolution, GaussianKernelsAreNormalisedWithAtLeastThreeTaps) {
    const std::vector<float> narrow = Deconvolution::Gaussian(0.1);
    EXPECT_EQ(narrow.size(), 3u);
    // A FWHM of 12 is the widest that Apply uses, see the clamp cases below. Its sigma is about
    // 5.1, three sigmas are 15.3, and 33 taps are a centre with 16 on either side.
    const std::vector<float> wide = Deconvolution::Gaussian(12 / 2.3548);
    EXPECT_EQ(wide.size(), 33u);
    EXPECT_NEAR(std::accumulate(wide.begin(), wide.end(), 0.0), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(wide.front(), wide.back());
}

TEST(Deconvolution, ConvolutionTakesTheEdgePixelPastTheBorderAndKeepsAFlatPlane) {
    const std::vector<float> flat(20 * 10, 3.0F);
    const std::vector<float> kernel = Deconvolution::Gaussian(2);
    for (const float value : Deconvolution::Convolve(flat, 20, 10, kernel)) {
        EXPECT_NEAR(value, 3.0F, 1e-5);
    }
    // Just the first column is lit and it is the same in all rows, so the pass down the columns
    // leaves it as it is and the expected value comes from the row pass alone.
    std::vector<float> step(20 * 10, 0.0F);
    for (int y = 0; y < 10; ++y) {
        step[static_cast<std::size_t>(y) * 20] = 1;
    }
    const std::vector<float> blurred = Deconvolution::Convolve(step, 20, 10, Deconvolution::Gaussian(1));
    // The first column sees its own value three times over past the left edge.
    const std::vector<float> taps = Deconvolution::Gaussian(1);
    // With seven taps the centre is taps[3]. Taps 2, 1 and 0 fall on x = -1, -2 and -3, which all
    // read column 0, while the taps to the right read zeros.
    EXPECT_NEAR(blurred[0], taps[3] + taps[2] + taps[1] + taps[0], 1e-6);
}

// The blur as its definition reads: rows then columns, edge pixels repeated, each sum in double from the centre tap
// outwards, the pair of taps at one distance added before their product.
std::vector<float> PlainConvolve(const std::vector<float>& plane, int width, int height, const std::vector<float>& kernel) {
    const int radius = static_cast<int>(kernel.size() / 2);
    const auto blur = [&](const std::vector<float>& from, bool alongRows) {
        std::vector<float> to(from.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto at = [&](int d) {
                    // Clamping the coordinate repeats the edge pixel for any distance, also when
                    // the kernel is wider than the plane and reaches past both borders at once.
                    const int px = alongRows ? std::clamp(x + d, 0, width - 1) : x;
                    const int py = alongRows ? y : std::clamp(y + d, 0, height - 1);
                    return static_cast<double>(from[static_cast<std::size_t>(py) * width + px]);
                };
                double sum = static_cast<double>(kernel[radius]) * at(0);
                for (int j = 1; j <= radius; ++j) {
                    sum += static_cast<double>(kernel[radius + j]) * (at(-j) + at(j));
                }
                // The sum is narrowed to float after each pass, so the column pass reads rounded
                // values. Keeping doubles between the passes would give other bits.
                to[static_cast<std::size_t>(y) * width + x] = static_cast<float>(sum);
            }
        }
        return to;
    };
    // Rows go first; the other order is equal in exact arithmetic but rounds differently.
    return blur(blur(plane, true), false);
}

TEST(Deconvolution, ConvolutionGivesTheBitsOfItsPlainDefinition) {
    constexpr int Width = 23;
    constexpr int Height = 19;
    std::vector<float> plane(Width * Height);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> values(0, 1000);
    for (float& value : plane) {
        value = values(random);
    }
    // A sigma of about 5.1 already needs 33 taps, more than the 23 by 19 plane has in either
    // direction, so the two larger sigmas cover sums that run over both edges. Unequal sides
    // expose a mix-up of width and height.
    for (const double sigma : {0.5, 1.7, 5.1, 7.0}) {
        const std::vector<float> kernel = Deconvolution::Gaussian(sigma);
        EXPECT_EQ(Deconvolution::Convolve(plane, Width, Height, kernel), PlainConvolve(plane, Width, Height, kernel))
            << sigma;
    }
}

TEST(Deconvolution, SkyAndNoiseNeedSixteenPositiveSamples) {
    std::vector<float> plane(15, 2.0F);
    // Fifteen samples are one short of what is needed, and the answer is then a zero sky with zero
    // noise rather than an estimate.
    EXPECT_EQ(Deconvolution::SkyOf(plane), (std::pair<double, double>{0, 0}));
    plane.resize(40, 2.0F);
    // The negative value and the NaN must leave the estimate alone; a plain mean over this plane
    // would be NaN.
    plane.push_back(-5);
    plane.push_back(std::nanf(""));
    const auto [sky, noise] = Deconvolution::SkyOf(plane);
    EXPECT_EQ(sky, 2.0);
    EXPECT_EQ(noise, 0.0);
}

TEST(Deconvolution, DampingCurveIsASmoothStep) {
    EXPECT_EQ(Deconvolution::Smooth(-1), 0);
    EXPECT_EQ(Deconvolution::Smooth(2), 1);
    EXPECT_DOUBLE_EQ(Deconvolution::Smooth(0.5), 0.5);
    // The curve is 3t² - 2t³, held to 0 and 1 outside that range: at 0.25 it gives 0.1875 -
    // 0.03125 = 0.15625.
    EXPECT_DOUBLE_EQ(Deconvolution::Smooth(0.25), 0.15625);
}

TEST(Deconvolution, MeasuresTheStarWidthOfAGeneratedField) {
    const std::vector<float> plane = StarField(4.0, 1.0);
    // The spans do not own the pixels, so the plane has to outlive them and must not be resized
    // while they are in use.
    const std::vector<std::span<const float>> planes{plane};
    EXPECT_NEAR(Deconvolution::MeasureFwhm(planes, Side, Side), 4.0, 0.6);
}

TEST(Deconvolution, AFieldWithoutStarsIsDeconvolvedWithThreePixelsReportedAsMeasured) {
    std::vector<float> plane(64 * 64);
    std::mt19937 random(3);
    std::normal_distribution<float> sky(100, 1);
    for (float& value : plane) {
        value = sky(random);
    }
    const std::vector<std::span<const float>> planes{plane};
    // A width of 0 asks for a measurement. With no star to measure, the fallback of 3 pixels is
    // used and still counts as measured, since the caller gave no width. Strength 0 gives the
    // minimum of 4 iterations.
    const Deconvolution::Result result = Deconvolution::Apply(planes, 64, 64, 0, 0, {}, {});
    EXPECT_EQ(result.Fwhm, 3.0);
    EXPECT_TRUE(result.Measured);
    EXPECT_EQ(result.Iterations, 4);
}

struct ClampCase {
    double Given;
    double Used;
};

class DeconvolutionWidthClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(DeconvolutionWidthClamp, GivenWidthsAreClampedAndNotMeasured) {
    const std::vector<float> plane(32 * 32, 1.0F);
    const std::vector<std::span<const float>> planes{plane};
    const Deconvolution::Result result = Deconvolution::Apply(planes, 32, 32, GetParam().Given, 0, {}, {});
    EXPECT_EQ(result.Fwhm, GetParam().Used);
    EXPECT_FALSE(result.Measured);
}

// Widths are held to 0.8..12 pixels: 20 comes down to 12, 0.5 goes up to 0.8, and 2.5 passes
// through.
INSTANTIATE_TEST_SUITE_P(Widths, DeconvolutionWidthClamp,
                         ::testing::Values(ClampCase{20, 12}, ClampCase{0.5, 0.8}, ClampCase{2.5, 2.5}));

TEST(Deconvolution, SharpensStarsWithOneGainForEveryPlane) {
    const std::vector<float> green = StarField(5.0, 1.0);
    std::vector<float> red(green.size());
    std::vector<float> blue(green.size());
    for (std::size_t i = 0; i < green.size(); ++i) {
        // Red and blue are exact multiples of green, noise included, so one shared gain per pixel
        // must keep the ratios of 0.5 and 2. Sharpening the planes separately could shift the
        // colour.
        red[i] = 0.5F * green[i];
        blue[i] = 2.0F * green[i];
    }
    const std::vector<std::span<const float>> planes{red, green, blue};
    std::vector<double> reported;
    const Deconvolution::Result result =
        Deconvolution::Apply(planes, Side, Side, 5.0, 1, [&](double fraction) { reported.push_back(fraction); }, {});
    ASSERT_EQ(result.Planes.size(), 3u);
    EXPECT_EQ(result.Iterations, 20);
    EXPECT_GT(PeakNear(result.Planes[1], 24, 24), 1.3F * PeakNear(green, 24, 24));
    // Stepping by 97, which shares no factor with the side of 256, moves the samples through all
    // columns instead of down a few. The sky of 100 with noise of 1 keeps the divisors well away
    // from zero.
    for (std::size_t i = 0; i < green.size(); i += 97) {
        const float gain = result.Planes[1][i] / green[i];
        EXPECT_GE(gain, 0.25F);
        EXPECT_LE(gain, 4.0F);
        EXPECT_NEAR(result.Planes[0][i] / red[i], gain, 1e-4 * gain);
        EXPECT_NEAR(result.Planes[2][i] / blue[i], gain, 1e-4 * gain);
    }
    ASSERT_EQ(reported.size(), 21u);
    // The 20 iterations share the first 95 percent, 0.0475 apiece, and a final report of 1 follows
    // the remaining work, which makes 21 reports.
    EXPECT_DOUBLE_EQ(reported[0], 0.95 / 20);
    EXPECT_EQ(reported.back(), 1.0);
}

TEST(Deconvolution, LeavesTheSkyNoiseAlone) {
    const std::vector<float> plane = StarField(4.0, 2.0);
    const std::vector<std::span<const float>> planes{plane};
    const Deconvolution::Result result = Deconvolution::Apply(planes, Side, Side, 4.0, 1, {}, {});
    // A patch of bare sky between the stars keeps about its spread (an undamped iteration would multiply it).
    const auto spread = [](const std::vector<float>& values) {
        double sum = 0;
        double squares = 0;
        int count = 0;
        // The star at 24 is drawn up to pixel 36 and the one at 56 from pixel 44, so this 8 by 8
        // patch lies between them. What the first adds at its outermost pixel, almost seven sigmas
        // out, is far below the noise.
        for (int y = 36; y < 44; ++y) {
            for (int x = 36; x < 44; ++x) {
                const double v = values[static_cast<std::size_t>(y) * Side + x];
                sum += v;
                squares += v * v;
                ++count;
            }
        }
        // Standard deviation as the root of the mean square less the squared mean, summed in
        // double.
        return std::sqrt(squares / count - (sum / count) * (sum / count));
    };
    EXPECT_LT(spread(result.Planes[0]), 1.8 * spread(plane));
}

TEST(Deconvolution, EmptyPicturesComeBackUnchanged) {
    std::vector<float> plane(40 * 40, 0.0F);
    // With no positive sample there is no sky or noise to work from, so even the NaN and the
    // negative value have to come back as they were.
    plane[5] = std::nanf("");
    plane[6] = -2;
    const std::vector<std::span<const float>> planes{plane};
    const Deconvolution::Result result = Deconvolution::Apply(planes, 40, 40, 3, 0.5, {}, {});
    EXPECT_EQ(result.Planes[0][0], 0.0F);
    // NaN compares unequal to itself, so EXPECT_EQ could not check this pixel.
    EXPECT_TRUE(std::isnan(result.Planes[0][5]));
    EXPECT_EQ(result.Planes[0][6], -2.0F);
}

TEST(Deconvolution, GivesTheSameResultOnOneThreadAndOnMany) {
    const std::vector<float> plane = StarField(3.0, 1.0);
    const std::vector<std::span<const float>> planes{plane};
    Deconvolution::Result single;
    // An arena of one slot keeps the parallel loops on the calling thread. The width of 0 brings
    // the star measurement into the comparison too, and the results are compared exactly, so sums
    // must not depend on how the work is split.
    tbb::task_arena(1).execute([&] { single = Deconvolution::Apply(planes, Side, Side, 0, 0.3, {}, {}); });
    EXPECT_EQ(Deconvolution::Apply(planes, Side, Side, 0, 0.3, {}, {}), single);
}

TEST(Deconvolution, AStopEndsTheWorkAsCancelled) {
    const std::vector<float> plane = StarField(3.0, 1.0);
    const std::vector<std::span<const float>> planes{plane};
    std::stop_source stop;
    // The stop is requested before the call, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(Deconvolution::Apply(planes, Side, Side, 3, 1, {}, stop.get_token()), Cancelled);
}

// The star width the frame analysis gives a plane, as it measures a stack.
double StarFwhmOf(std::span<const float> plane, int width, int height) {
    FitsImage image;
    image.Data.assign(plane.begin(), plane.end());
    image.Width = width;
    image.Height = height;
    // No measurable width becomes 0, which cannot be mistaken for a real one.
    return FrameAnalyzer::MeasureStarFwhm(image, 1).value_or(0);
}

// How one star came through a deconvolution, in noise levels of the picture.
struct StarRings {
    double DarkestRing = 0;  // the darkest one-pixel ring's mean after, above the local sky less one noise level
    double Climb = 0;        // the most the profile after climbs outwards, beyond what it climbed before
    double DarkestPixel = 0; // the least, over the star's pixels, of after - min(before, sky - noise)
    double Sky = 0;          // the local sky, data units
};

constexpr int RingsOut = 12;
constexpr int SkyInner = 13;
constexpr int SkyOuter = 18;

// The star at (cx, cy) before and after, with sky the median of its ring 13..18 pixels out in the picture before.
StarRings RingsOf(std::span<const float> before, std::span<const float> after, int width, int cx, int cy,
                  double noise) {
    std::vector<double> skyRing;
    std::vector<double> sums(RingsOut + 1);
    std::vector<double> sumsBefore(RingsOut + 1);
    std::vector<int> counts(RingsOut + 1);
    for (int dy = -SkyOuter; dy <= SkyOuter; ++dy) {
        for (int dx = -SkyOuter; dx <= SkyOuter; ++dx) {
            const double r = std::hypot(dx, dy);
            const std::size_t i = static_cast<std::size_t>(cy + dy) * width + (cx + dx);
            if (r > SkyInner && r <= SkyOuter) {
                skyRing.push_back(before[i]);
            }
            // Rounding the distance sorts pixels into rings one pixel wide, ring 0 being the
            // centre pixel alone. The last ring ends at 12.5, short of the sky ring that starts
            // beyond 13. Each ring holds at least the pixel straight to the right, so no count is
            // zero.
            const auto ring = static_cast<std::size_t>(std::lround(r));
            if (ring <= RingsOut) {
                sums[ring] += after[i];
                sumsBefore[ring] += before[i];
                ++counts[ring];
            }
        }
    }
    // The median keeps a few bright pixels, such as a faint neighbour, from lifting the sky. For
    // an even count this picks the upper of the two middle values.
    std::nth_element(skyRing.begin(), skyRing.begin() + skyRing.size() / 2, skyRing.end());
    const double sky = skyRing[skyRing.size() / 2];
    // Finds the largest rise above the lowest ring mean further in. Means of 500, 95, 98, 97 give
    // 3: the lowest is 95 and the next ring stands 3 above it. A profile that falls steadily gives
    // 0, and a dark ring shows up as a climb back to the sky.
    const auto climb = [&](const std::vector<double>& ringSums) {
        double lowest = ringSums[0] / counts[0];
        double most = 0;
        for (int r = 1; r <= RingsOut; ++r) {
            const double mean = ringSums[r] / counts[r];
            most = std::max(most, mean - lowest);
            lowest = std::min(lowest, mean);
        }
        return most;
    };
    StarRings rings{.DarkestRing = 1e300,
                    .Climb = (climb(sums) - climb(sumsBefore)) / noise,
                    .DarkestPixel = 1e300,
                    .Sky = sky};
    for (int r = 0; r <= RingsOut; ++r) {
        // With a sky of 100 and noise of 2 the limit is 98: a ring mean of 99 gives 0.5, one of 97
        // gives -0.5.
        rings.DarkestRing = std::min(rings.DarkestRing, (sums[r] / counts[r] - (sky - noise)) / noise);
    }
    for (int dy = -RingsOut; dy <= RingsOut; ++dy) {
        for (int dx = -RingsOut; dx <= RingsOut; ++dx) {
            const std::size_t i = static_cast<std::size_t>(cy + dy) * width + (cx + dx);
            // A pixel already below the limit is measured against itself. With the limit at 98,
            // one that was 95 may stay 95 but not sink further, while one that was 110 may go down
            // to 98.
            const double floor = std::min<double>(before[i], sky - noise);
            rings.DarkestPixel = std::min(rings.DarkestPixel, (after[i] - floor) / noise);
        }
    }
    return rings;
}

// Round stars with the wings of a real star (Moffat, exponent 2.5) of the given FWHM, on a sky of 100 with noise
// of 2: a Gaussian blur explains their cores but not their wings, which an unguarded deconvolution digs a dark
// ring into.
constexpr int WingSide = 320;
constexpr int WingSpacing = 40;
constexpr double WingSky = 100;
constexpr double WingNoise = 2;

std::vector<float> WingedStarField(double fwhm) {
    constexpr double Exponent = 2.5;
    // Solves the Moffat profile for half its peak at half the FWHM: there 1 + r²/alpha² equals
    // 2^(1/2.5), and raising that to -2.5 gives 0.5. A FWHM of 3.2 gives an alpha of about 2.83.
    const double alpha = fwhm / (2 * std::sqrt(std::pow(2.0, 1 / Exponent) - 1));
    std::vector<float> plane(static_cast<std::size_t>(WingSide) * WingSide);
    std::mt19937 random(11);
    std::normal_distribution<double> jitter(WingSky, WingNoise);
    for (float& value : plane) {
        value = static_cast<float>(jitter(random));
    }
    int star = 0;
    for (int cy = WingSpacing; cy < WingSide - WingSpacing / 2; cy += WingSpacing) {
        for (int cx = WingSpacing; cx < WingSide - WingSpacing / 2; cx += WingSpacing, ++star) {
            // Eight brightness steps from 300 to about 8050. Rows hold seven stars, so the steps
            // shift by one from row to row.
            const double peak = 300 * std::pow(1.6, star % 8);
            // Stars are drawn 18 pixels out at a spacing of 40, so a sky ring of radius 18 stays
            // 22 pixels from the next centre, clear of that star's wings.
            for (int y = cy - 18; y <= cy + 18; ++y) {
                for (int x = cx - 18; x <= cx + 18; ++x) {
                    const double r2 = (x - cx - 0.2) * (x - cx - 0.2) + (y - cy + 0.3) * (y - cy + 0.3);
                    plane[static_cast<std::size_t>(y) * WingSide + x] +=
                        static_cast<float>(peak * std::pow(1 + r2 / (alpha * alpha), -Exponent));
                }
            }
        }
    }
    return plane;
}

TEST(DeconvolutionRings, StarsWithWingsGetNoDarkRingAndStaySharper) {
    constexpr double Fwhm = 3.2;
    const std::vector<float> plane = WingedStarField(Fwhm);
    const std::vector<std::span<const float>> planes{plane};
    const Deconvolution::Result result = Deconvolution::Apply(planes, WingSide, WingSide, 0, 1, {}, {});
    // The blur taken out is the width the stack's own measurement gives its stars.
    EXPECT_TRUE(result.Measured);
    // Exact equality holds the two to the same measurement; a similar estimate would not be
    // enough.
    EXPECT_EQ(result.Fwhm, StarFwhmOf(plane, WingSide, WingSide));
    const std::vector<float>& after = result.Planes[0];
    for (std::size_t i = 0; i < plane.size(); ++i) {
        // The floor here is the generated sky less its noise, 98, not a local median. ASSERT stops
        // at the first bad pixel instead of reporting up to 102400 of them.
        ASSERT_GE(after[i], std::min<double>(plane[i], WingSky - WingNoise)) << "pixel " << i;
    }
    for (int cy = WingSpacing; cy < WingSide - WingSpacing / 2; cy += WingSpacing) {
        for (int cx = WingSpacing; cx < WingSide - WingSpacing / 2; cx += WingSpacing) {
            const StarRings rings = RingsOf(plane, after, WingSide, cx, cy, WingNoise);
            EXPECT_GE(rings.DarkestRing, 0) << cx << ", " << cy;
            EXPECT_LE(rings.Climb, 0.5) << cx << ", " << cy;
        }
    }
    EXPECT_LT(StarFwhmOf(after, WingSide, WingSide), 0.9 * StarFwhmOf(plane, WingSide, WingSide));
}

// The real M 94 night stacked at full resolution by the program's own stacking, once for the tests below.
class DeconvolutionM94 : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Without the data it leaves s_stack null, and SetUp
    // takes that as the sign to skip.
    static void SetUpTestSuite() {
        const std::string data = testing::SharedDataFolder("osc-m94");
        if (data.empty()) {
            return;
        }
        s_folder = std::make_unique<testing::TempDir>();
        const std::filesystem::path frames = *s_folder / "frames";
        std::filesystem::create_directory(frames);
        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            // The shared frames are stored compressed as ".fit.fz"; without the ".fz" they read as frames.
            std::filesystem::copy_file(entry.path(), frames / entry.path().stem());
        }
        StackNight::Request request{.Inputs = {frames}, .Out = *s_folder / "m94.fits"};
        request.Options.BilinearDebayer = true;
        StackNight::Run(request, {}, {}, {}, {});
        s_stack = std::make_unique<FitsImage>(FitsReader::Read(request.Out));
    }

    static void TearDownTestSuite() {
        // Released here rather than at static destruction, with the picture going before its
        // folder.
        s_stack.reset();
        s_folder.reset();
    }

    void SetUp() override {
        if (!s_stack) {
            GTEST_SKIP() << "the shared M 94 frames are absent";
        }
    }

    static std::unique_ptr<testing::TempDir> s_folder;
    static std::unique_ptr<FitsImage> s_stack;
};

std::unique_ptr<testing::TempDir> DeconvolutionM94::s_folder;
std::unique_ptr<FitsImage> DeconvolutionM94::s_stack;

// The stack's brightest unsaturated stars come out sharper, with no dark ring: no ring of any of them is darker on
// average than the local sky less one noise level, no pixel is taken below that (or below itself, where the noise
// put it lower already), and no profile climbs outwards by more than half a noise level beyond what it did.
TEST_F(DeconvolutionM94, SharpensTheStackWithoutDarkRingsAtTheStacksOwnStarWidth) {
    const FitsImage& stack = *s_stack;
    ASSERT_EQ(stack.Planes.size(), 3u);
    const int width = stack.Width;
    const int height = stack.Height;
    const FrameResult measured = FrameAnalyzer::Analyze(stack, FrameResult{});
    const std::vector<std::span<const float>> planes{stack.Planes[0], stack.Planes[1], stack.Planes[2]};
    const Deconvolution::Result result = Deconvolution::Apply(planes, width, height, 0, 0.5, {}, {});
    EXPECT_TRUE(result.Measured);
    EXPECT_NEAR(result.Fwhm, measured.StarFwhm(), 0.05);

    // The rings are judged on one luminance plane, made the same way before and after, so
    // differences come from the sharpening alone.
    const std::vector<float> before = PlaneLuminance(planes, width, height);
    const std::vector<std::span<const float>> sharpened{result.Planes[0], result.Planes[1], result.Planes[2]};
    const std::vector<float> after = PlaneLuminance(sharpened, width, height);
    const double noise = measured.BackgroundNoise;
    std::vector<const Star*> stars;
    for (const Star& star : measured.Stars) {
        const int x = static_cast<int>(std::lround(star.X));
        const int y = static_cast<int>(std::lround(star.Y));
        // RingsOf reads 18 pixels to all sides without a check, so stars nearer the edge are left
        // out. Saturated stars are left out as well.
        if (!star.Saturated && x > SkyOuter && y > SkyOuter && x < width - SkyOuter - 1 && y < height - SkyOuter - 1) {
            // The pointers refer into measured.Stars, which must stay unchanged while they are in
            // use.
            stars.push_back(&star);
        }
    }
    std::stable_sort(stars.begin(), stars.end(), [](const Star* a, const Star* b) { return a->Flux > b->Flux; });
    // Taking the minimum makes this shrink the list or leave it, so no null pointers are added
    // when there are fewer than 30 stars.
    stars.resize(std::min<std::size_t>(stars.size(), 30));
    // Stars on plain sky, not on the galaxy, whose sharpening darkens its dust lanes as it should.
    constexpr double PlainSky = 2;
    int onSky = 0;
    // Each field starts at the far end of its range so that the first star replaces it.
    StarRings worst{.DarkestRing = 1e300, .Climb = -1e300, .DarkestPixel = 1e300, .Sky = 0};
    for (const Star* star : stars) {
        const StarRings rings = RingsOf(before, after, width, static_cast<int>(std::lround(star->X)),
                                        static_cast<int>(std::lround(star->Y)), noise);
        if (std::abs(rings.Sky - measured.SkyLevel) > PlainSky * noise) {
            continue; // on the galaxy, not on the sky
        }
        ++onSky;
        worst = {.DarkestRing = std::min(worst.DarkestRing, rings.DarkestRing),
                 .Climb = std::max(worst.Climb, rings.Climb),
                 .DarkestPixel = std::min(worst.DarkestPixel, rings.DarkestPixel),
                 .Sky = 0};
    }
    // Without enough stars the starting values of worst would satisfy the ring checks below with
    // nothing measured.
    EXPECT_GE(onSky, 20);
    const double fwhmAfter = StarFwhmOf(after, width, height);
    // The figures go into the test report, so a drift can be followed while the limits still hold.
    RecordProperty("FwhmBefore", std::to_string(measured.StarFwhm()));
    RecordProperty("FwhmAfter", std::to_string(fwhmAfter));
    RecordProperty("DarkestRingAboveSkyLessNoise", std::to_string(worst.DarkestRing));
    EXPECT_GE(worst.DarkestRing, 0);
    EXPECT_GE(worst.DarkestPixel, 0);
    EXPECT_LE(worst.Climb, 0.5);
    EXPECT_LT(fwhmAfter, 0.9 * measured.StarFwhm());
}

} // namespace
} // namespace halvorn
