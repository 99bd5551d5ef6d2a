#include "process/Deconvolution.h"

#include "common/OperationErrors.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace halvorn {
namespace {

constexpr int Side = 256;

// A field of round Gaussian stars of the given FWHM on a sky of 100 with Gaussian noise, on a grid so that none
// touches another or the edge.
std::vector<float> StarField(double fwhm, double noise, unsigned seed = 7) {
    const double sigma = fwhm / 2.3548;
    std::vector<float> plane(static_cast<std::size_t>(Side) * Side, 100.0F);
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0, noise);
    for (float& value : plane) {
        value += static_cast<float>(jitter(random));
    }
    for (int cy = 24; cy < Side - 20; cy += 32) {
        for (int cx = 24; cx < Side - 20; cx += 32) {
            const double x0 = cx + 0.3;
            const double y0 = cy - 0.2;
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

INSTANTIATE_TEST_SUITE_P(Strengths, DeconvolutionIterations,
                         ::testing::Values(IterationCase{0, 4}, IterationCase{1, 20}, IterationCase{0.5, 12},
                                           IterationCase{-3, 4}, IterationCase{7, 20}, IterationCase{0.03125, 4},
                                           IterationCase{0.09375, 6}, IterationCase{std::nan(""), 4}));

TEST(Deconvolution, GaussianKernelsAreNormalisedWithAtLeastThreeTaps) {
    const std::vector<float> narrow = Deconvolution::Gaussian(0.1);
    EXPECT_EQ(narrow.size(), 3u);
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
    std::vector<float> step(20 * 10, 0.0F);
    for (int y = 0; y < 10; ++y) {
        step[static_cast<std::size_t>(y) * 20] = 1;
    }
    const std::vector<float> blurred = Deconvolution::Convolve(step, 20, 10, Deconvolution::Gaussian(1));
    // The first column sees its own value three times over past the left edge.
    const std::vector<float> taps = Deconvolution::Gaussian(1);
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
                    const int px = alongRows ? std::clamp(x + d, 0, width - 1) : x;
                    const int py = alongRows ? y : std::clamp(y + d, 0, height - 1);
                    return static_cast<double>(from[static_cast<std::size_t>(py) * width + px]);
                };
                double sum = static_cast<double>(kernel[radius]) * at(0);
                for (int j = 1; j <= radius; ++j) {
                    sum += static_cast<double>(kernel[radius + j]) * (at(-j) + at(j));
                }
                to[static_cast<std::size_t>(y) * width + x] = static_cast<float>(sum);
            }
        }
        return to;
    };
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
    for (const double sigma : {0.5, 1.7, 5.1, 7.0}) {
        const std::vector<float> kernel = Deconvolution::Gaussian(sigma);
        EXPECT_EQ(Deconvolution::Convolve(plane, Width, Height, kernel), PlainConvolve(plane, Width, Height, kernel))
            << sigma;
    }
}

TEST(Deconvolution, SkyAndNoiseNeedSixteenPositiveSamples) {
    std::vector<float> plane(15, 2.0F);
    EXPECT_EQ(Deconvolution::SkyOf(plane), (std::pair<double, double>{0, 0}));
    plane.resize(40, 2.0F);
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
    EXPECT_DOUBLE_EQ(Deconvolution::Smooth(0.25), 0.15625);
}

TEST(Deconvolution, MeasuresTheStarWidthOfAGeneratedField) {
    const std::vector<float> plane = StarField(4.0, 1.0);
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

INSTANTIATE_TEST_SUITE_P(Widths, DeconvolutionWidthClamp,
                         ::testing::Values(ClampCase{20, 12}, ClampCase{0.5, 0.8}, ClampCase{2.5, 2.5}));

TEST(Deconvolution, SharpensStarsWithOneGainForEveryPlane) {
    const std::vector<float> green = StarField(5.0, 1.0);
    std::vector<float> red(green.size());
    std::vector<float> blue(green.size());
    for (std::size_t i = 0; i < green.size(); ++i) {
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
    for (std::size_t i = 0; i < green.size(); i += 97) {
        const float gain = result.Planes[1][i] / green[i];
        EXPECT_GE(gain, 0.25F);
        EXPECT_LE(gain, 4.0F);
        EXPECT_NEAR(result.Planes[0][i] / red[i], gain, 1e-4 * gain);
        EXPECT_NEAR(result.Planes[2][i] / blue[i], gain, 1e-4 * gain);
    }
    ASSERT_EQ(reported.size(), 21u);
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
        for (int y = 36; y < 44; ++y) {
            for (int x = 36; x < 44; ++x) {
                const double v = values[static_cast<std::size_t>(y) * Side + x];
                sum += v;
                squares += v * v;
                ++count;
            }
        }
        return std::sqrt(squares / count - (sum / count) * (sum / count));
    };
    EXPECT_LT(spread(result.Planes[0]), 1.8 * spread(plane));
}

TEST(Deconvolution, EmptyPicturesComeBackUnchanged) {
    std::vector<float> plane(40 * 40, 0.0F);
    plane[5] = std::nanf("");
    plane[6] = -2;
    const std::vector<std::span<const float>> planes{plane};
    const Deconvolution::Result result = Deconvolution::Apply(planes, 40, 40, 3, 0.5, {}, {});
    EXPECT_EQ(result.Planes[0][0], 0.0F);
    EXPECT_TRUE(std::isnan(result.Planes[0][5]));
    EXPECT_EQ(result.Planes[0][6], -2.0F);
}

TEST(Deconvolution, GivesTheSameResultOnOneThreadAndOnMany) {
    const std::vector<float> plane = StarField(3.0, 1.0);
    const std::vector<std::span<const float>> planes{plane};
    Deconvolution::Result single;
    tbb::task_arena(1).execute([&] { single = Deconvolution::Apply(planes, Side, Side, 0, 0.3, {}, {}); });
    EXPECT_EQ(Deconvolution::Apply(planes, Side, Side, 0, 0.3, {}, {}), single);
}

TEST(Deconvolution, AStopEndsTheWorkAsCancelled) {
    const std::vector<float> plane = StarField(3.0, 1.0);
    const std::vector<std::span<const float>> planes{plane};
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Deconvolution::Apply(planes, Side, Side, 3, 1, {}, stop.get_token()), Cancelled);
}

} // namespace
} // namespace halvorn
