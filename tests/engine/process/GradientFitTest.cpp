/*
 * Tests the built-in gradient fit from its algebra up to whole pictures. The polynomial terms and
 * the linear solver come first, then removal on synthetic skies with a known gradient, then Apply,
 * the choice of degree and the rendering of a surface. Sky makes a full sky, SomeTiles a blank
 * picture with a chosen number of usable tiles. Several tests compare exactly, so results may
 * depend neither on the number of threads nor on when the samples were taken.
 */
#include "process/GradientFit.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/GradientAssessment.h"
#include "process/GradientLevels.h"
#include "process/GradientPolynomial.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tbb/task_arena.h>
#include <vector>

namespace halvorn::GradientFit {
namespace {

using ::testing::ThrowsMessage;

constexpr int Width = 480;
constexpr int Height = 320;

// A sky of `level` with a tilted, curved gradient of `strength`, Gaussian noise and, optionally, a bright nebula
// in the middle.
std::vector<float> Sky(double level, double strength, double noise, bool nebula, unsigned seed, int width = Width,
                       int height = Height) {
    std::mt19937 random(seed);
    std::normal_distribution<double> scatter(0, noise);
    std::vector<float> plane(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double nx = Normal(x, width);
            const double ny = Normal(y, height);
            // Gradient repeats this polynomial, so a change here has to be made there too, or the
            // comparison with the fitted model fails.
            double value = level + strength * (0.6 * nx + 0.3 * ny + 0.25 * nx * nx - 0.15 * nx * ny);
            if (nebula) {
                const double dx = (x - width / 2.0) / 40;
                const double dy = (y - height / 2.0) / 30;
                // The nebula peaks at half the sky level, 0.05 for a level of 0.1, and falls off
                // over 40 pixels across and 30 down.
                value += 0.5 * level * std::exp(-(dx * dx + dy * dy));
            }
            plane[static_cast<std::size_t>(y) * width + x] = static_cast<float>(value + scatter(random));
        }
    }
    return plane;
}

// The gradient Sky adds, for comparing what a fit found.
double Gradient(double strength, int x, int y) {
    // Tied to the default Width and Height, so it matches only skies made without a size of their
    // own.
    const double nx = Normal(x, Width);
    const double ny = Normal(y, Height);
    return strength * (0.6 * nx + 0.3 * ny + 0.25 * nx * nx - 0.15 * nx * ny);
}

TEST(GradientTerms, FollowThePowersOfYThenX) {
    // The first number is the power of y, the second that of x, so {0, 1} is the x term.
    // Coefficients belong to terms by position, which makes this order binding. Degree d has (d +
    // 1)(d + 2) / 2 terms: 6 for 2, 10 for 3, 15 for 4.
    EXPECT_EQ(Terms(1), (std::vector<Term>{{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(Terms(2), (std::vector<Term>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}}));
    EXPECT_EQ(Terms(3).size(), 10u);
    EXPECT_EQ(Terms(4).size(), 15u);
}

TEST(GradientSolve, SolvesWellPosedSystemsAndGivesZerosForDegenerateOnes) {
    // The matrix is given row by row: 4x + y = 1 and x + 3y = 2, so x = 1/11 and y = 7/11.
    const std::vector<double> solution = Solve({4, 1, 1, 3}, {1, 2});
    EXPECT_NEAR(solution[0], 1.0 / 11, 1e-9);
    EXPECT_NEAR(solution[1], 7.0 / 11, 1e-9);
    EXPECT_EQ(Solve({0, 0, 0, 0}, {0, 0}), (std::vector<double>{0, 0}));
}

// Gauss-Jordan elimination written plainly, one element at a time, on one thread.
std::vector<double> PlainSolve(std::vector<double> a, std::vector<double> b) {
    const std::size_t n = b.size();
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        largest = std::max(largest, std::abs(a[i * n + i]));
    }
    // A small amount on the diagonal keeps singular systems solvable: 4e-9 if the largest entry is
    // 4, and 1e-9 for a matrix of zeros, where a zero right side then gives 0 / 1e-9 = 0. It
    // shifts the solution a little, so Solve has to add the same amount to match exactly.
    for (std::size_t i = 0; i < n; ++i) {
        a[i * n + i] += std::max(1.0, largest) * 1e-9;
    }
    for (std::size_t c = 0; c < n; ++c) {
        // The largest value in the column becomes the pivot, which limits rounding errors; on a
        // tie the upper row stays. Another choice would change the last bits.
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r) {
            if (std::abs(a[r * n + c]) > std::abs(a[pivot * n + c])) {
                pivot = r;
            }
        }
        // Without a usable pivot the column is left as it is, and the last loop sets its unknown
        // to 0.
        if (std::abs(a[pivot * n + c]) < 1e-300) {
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
            std::swap(a[pivot * n + k], a[c * n + k]);
        }
        std::swap(b[pivot], b[c]);
        // Rows above the pivot are cleared as well, so no back substitution is needed and each
        // unknown takes one division at the end.
        for (std::size_t r = 0; r < n; ++r) {
            const double factor = a[r * n + c] / a[c * n + c];
            if (r == c || factor == 0) {
                continue;
            }
            for (std::size_t k = c; k < n; ++k) {
                a[r * n + k] -= factor * a[c * n + k];
            }
            b[r] -= factor * b[c];
        }
    }
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = std::abs(a[i * n + i]) < 1e-300 ? 0 : b[i] / a[i * n + i];
    }
    return x;
}

TEST(GradientSolve, GivesThePlainEliminationsBytesOnLargeSystems) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1, 1);
    for (const std::size_t n : {std::size_t{5}, std::size_t{67}, std::size_t{301}}) {
        std::vector<double> a(n * n);
        std::vector<double> b(n);
        for (double& element : a) {
            element = value(random);
        }
        for (double& element : b) {
            element = value(random);
        }
        // Equality is exact. Regrouping the sums or fusing multiply and add can change a last bit,
        // so Solve has to keep the order of operations above however it splits the work.
        EXPECT_EQ(Solve(a, b), PlainSolve(a, b)) << n;
    }
}

TEST(GradientFit, FindsTheGradientUnderNoiseAndANebula) {
    const std::vector<float> plane = Sky(0.1, 0.02, 0.001, true, 1);
    const std::vector<std::span<const float>> planes{plane};
    // After the size come the degree, the local correction, division, the stop token and caution.
    const Removal removal = RemoveWithLevels(planes, Width, Height, 2, true, false, {}, true);
    const std::vector<float>& model = *removal.Result.Model[0];
    // The model follows the added gradient (up to its constant) far better than the gradient's size.
    std::vector<double> differences;
    for (int y = 0; y < Height; y += 7) {
        for (int x = 0; x < Width; x += 7) {
            differences.push_back(model[static_cast<std::size_t>(y) * Width + x] - Gradient(0.02, x, y));
        }
    }
    const auto [lowest, highest] = std::minmax_element(differences.begin(), differences.end());
    // The spread from lowest to highest ignores a constant offset, which the model has because it
    // also carries the level of the sky.
    const double worst = *highest - *lowest;
    EXPECT_LT(worst, 0.0015);
    // The nebula stays: its centre stands well above the flattened sky.
    const std::vector<float>& flat = *removal.Result.Planes[0];
    const float centre = flat[static_cast<std::size_t>(Height / 2) * Width + Width / 2];
    // The centre is the nebula's peak, 0.05 above the sky; a limit of 0.04 leaves room for noise
    // and for a little light taken up by the model.
    EXPECT_GT(centre - removal.Levels[0], 0.04);
    EXPECT_EQ(removal.Degrees[0], 2);
    EXPECT_FALSE(removal.CommonLevel);
}

TEST(GradientFit, BringsTheThreeSkiesOfAColourPictureToOneLevel) {
    const std::vector<float> red = Sky(0.12, 0.02, 0.001, false, 1);
    const std::vector<float> green = Sky(0.10, 0.015, 0.001, false, 2);
    const std::vector<float> blue = Sky(0.08, 0.01, 0.001, false, 3);
    const std::vector<std::span<const float>> planes{red, green, blue};
    const Removal removal = RemoveWithLevels(planes, Width, Height, 2, false, false, {}, true);
    ASSERT_TRUE(removal.CommonLevel);
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(removal.Levels[p], *removal.CommonLevel);
        // A copy, because nth_element reorders what it works on.
        std::vector<float> values = *removal.Result.Planes[p];
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        EXPECT_NEAR(values[values.size() / 2], *removal.CommonLevel, 0.0015) << p;
    }
}

TEST(GradientFit, SamplesTakenOnceForTheAssessmentGiveTheSameRemovalAndAdvice) {
    const std::vector<float> red = Sky(0.12, 0.02, 0.001, true, 1);
    const std::vector<float> green = Sky(0.10, 0.015, 0.001, true, 2);
    const std::vector<std::span<const float>> planes{red, green, red};
    const std::vector<TileLevels> samples = SamplePlanes(planes, Width, Height, {});
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[2].Levels, samples[0].Levels);
    const NumberCulture& culture = NumberCulture::Invariant();
    EXPECT_EQ(AssessFromSamples(planes, Width, Height, samples, culture), Assess(planes, Width, Height, {}, culture));
    const Removal once = RemoveWithLevels(planes, Width, Height, samples, 2, true, false, {}, true);
    const Removal again = RemoveWithLevels(planes, Width, Height, 2, true, false, {}, true);
    EXPECT_EQ(once.Degrees, again.Degrees);
    EXPECT_EQ(once.Levels, again.Levels);
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(*once.Result.Planes[p], *again.Result.Planes[p]) << p;
    }
    // One set of samples for three planes has to be refused, not reused for the other two.
    const std::vector<TileLevels> mono = SamplePlanes(std::span(planes).first(1), Width, Height, {});
    EXPECT_THROW(RemoveWithLevels(planes, Width, Height, mono, 2, true, false, {}, true), std::invalid_argument);
}

TEST(GradientFit, FitsPlanesThatAreOneArrayOnceWithoutACommonLevel) {
    const std::vector<float> plane = Sky(0.1, 0.02, 0.001, false, 4);
    const std::vector<std::span<const float>> planes{plane, plane, plane};
    const Removal removal = RemoveWithLevels(planes, Width, Height, 2, true, false, {}, true);
    EXPECT_FALSE(removal.CommonLevel);
    // This compares the pointers, not the values: the three planes share one result. Planes that
    // are one array have no different skies to bring together, so there is no common level.
    EXPECT_EQ(removal.Result.Model[0], removal.Result.Model[1]);
    EXPECT_EQ(removal.Result.Model[0], removal.Result.Model[2]);
    EXPECT_EQ(removal.Result.Planes[0], removal.Result.Planes[2]);
}

TEST(GradientFit, APlaneRepeatingAnEarlierOnesValuesSharesItsResult) {
    const std::vector<float> plane = Sky(0.1, 0.02, 0.001, false, 4);
    // The values are the same but the address is not, so sharing cannot rest on the address alone.
    const std::vector<float> copy = plane;
    const std::vector<float> other = Sky(0.2, 0.03, 0.001, false, 6);
    const std::vector<std::span<const float>> planes{plane, copy, other};
    const GradientResult result = Remove(planes, Width, Height, 2, false, false, {}, true);
    EXPECT_EQ(result.Model[0], result.Model[1]);
    EXPECT_EQ(result.Planes[0], result.Planes[1]);
    EXPECT_NE(result.Model[0], result.Model[2]);
}

TEST(GradientFit, LeavesBlankPixelsExactlyAsTheyWere) {
    std::vector<float> plane = Sky(0.1, 0.02, 0.001, false, 5);
    // Zero, NaN and infinity all count as blank. The zero is checked exactly because any shift
    // would turn it into data.
    plane[10] = 0;
    plane[11] = std::numeric_limits<float>::quiet_NaN();
    plane[12] = std::numeric_limits<float>::infinity();
    const std::vector<std::span<const float>> planes{plane};
    for (const bool divide : {false, true}) {
        const GradientResult result = Remove(planes, Width, Height, 2, false, divide, {}, true);
        const std::vector<float>& out = *result.Planes[0];
        EXPECT_EQ(out[10], 0.0F);
        EXPECT_TRUE(std::isnan(out[11]));
        EXPECT_EQ(out[12], std::numeric_limits<float>::infinity());
    }
}

TEST(GradientFit, DividingKeepsTheSkyAtItsLevel) {
    const std::vector<float> plane = Sky(0.1, 0.02, 0.001, false, 6);
    const std::vector<std::span<const float>> planes{plane};
    const Removal removal = RemoveWithLevels(planes, Width, Height, 2, false, true, {}, true);
    std::vector<float> values = *removal.Result.Planes[0];
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    EXPECT_NEAR(values[values.size() / 2], removal.Levels[0], 0.0015);
}

TEST(GradientApply, SubtractingNeverGoesBelowTheSoftFloor) {
    // A sky at 0.1 with a few very dark pixels (a dust lane far below the sky) and a flat model.
    std::vector<float> plane(100000, 0.1F);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.002F);
    for (float& v : plane) {
        v += noise(random);
    }
    // Fifty of 100,000 pixels are 0.05 %, far fewer than the 1 % at which p1 is read, so the dark
    // pixels do not pull the floor down to themselves.
    for (int i = 0; i < 50; ++i) {
        plane[static_cast<std::size_t>(i) * 997] = 0.0001F;
    }
    const std::vector<float> model(plane.size(), 0.099F);
    const double target = 0.1;
    const std::vector<float> out = Apply(plane, model, false, target, std::nullopt);
    std::vector<float> sorted = plane;
    std::sort(sorted.begin(), sorted.end());
    const double p1 = sorted[sorted.size() / 100];
    const double spread = (sorted[sorted.size() / 4] - sorted[sorted.size() / 20]) / 1.35;
    // With noise of 0.002, p1 is about 0.0953 and spread about 0.0014, so target - 4 * spread,
    // about 0.0942, becomes the floor. Softness is then about 0.0029, and the pixels at 0.0001
    // also have to end above roughly 0.0914.
    const double floor = std::max(std::min(p1, target - 4 * spread), target * 1e-5);
    const double softness = (target - floor) / 2;
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_GT(out[i], floor - softness - 1e-6) << i;
    }
}

TEST(GradientApply, DividingNeverDividesByLessThanAThousandthOfTheOwnLevel) {
    const std::vector<float> plane(1000, 0.2F);
    std::vector<float> model(1000, 0.2F);
    model[5] = 1e-9F;
    const std::vector<float> out = Apply(plane, model, true, std::nullopt, 0.2);
    // The divisor is held at 0.001 * 0.2 = 0.0002, which gives 0.2 * 0.2 / 0.0002 = 200, where the
    // bare 1e-9 would give 4e7. Pixel 6 has a model equal to the level and keeps its 0.2.
    EXPECT_NEAR(out[5], 0.2 * 0.2 / (0.001 * 0.2), 1e-3);
    EXPECT_NEAR(out[6], 0.2, 1e-7);
}

TEST(GradientApply, RefusesToDivideASkyAtOrBelowZero) {
    const std::vector<float> plane(1000, -0.01F);
    const std::vector<float> model(1000, -0.01F);
    EXPECT_THAT([&] { Apply(plane, model, true, std::nullopt, std::nullopt); },
                ThrowsMessage<InvalidOperation>("The sky is at or below zero, so the gradient cannot be divided "
                                                "out: subtract it instead."));
}

// A 320 x 320 picture (32 x 32 tiles of 10 x 10 pixels) with only the first `tiles` tiles holding a flat sky.
std::vector<float> SomeTiles(int tiles) {
    std::vector<float> plane(320 * 320, 0.0F);
    for (int tile = 0; tile < tiles; ++tile) {
        // Scattered over the grid, every tile once for 1,024.
        const int y0 = (tile * 7 % 32) * 10;
        const int x0 = ((tile % 32) * 13 + tile / 32) % 32 * 10;
        for (int y = y0; y < y0 + 10; ++y) {
            for (int x = x0; x < x0 + 10; ++x) {
                plane[static_cast<std::size_t>(y) * 320 + x] = 0.1F;
            }
        }
    }
    return plane;
}

TEST(GradientFitSurface, RefusesAPictureWithTwoUsableTiles) {
    // Even a plane has three coefficients, which two tiles cannot determine.
    const std::vector<float> plane = SomeTiles(2);
    EXPECT_THAT([&] { FitSurface(plane, 320, 320, 2, true, {}, nullptr, true); },
                ThrowsMessage<InvalidOperation>("Too little of the picture is sky to find its gradient."));
}

struct DegreeCase {
    const char* Name;
    int Tiles;
    int Requested;
    bool Cautious;
    int Expected;
};

class GradientDegree : public ::testing::TestWithParam<DegreeCase> {};

TEST_P(GradientDegree, FallsWithTheTilesAtHand) {
    const DegreeCase& c = GetParam();
    const std::vector<float> plane = SomeTiles(c.Tiles);
    const Surface surface = FitSurface(plane, 320, 320, c.Requested, false, {}, nullptr, c.Cautious);
    EXPECT_EQ(surface.Degree, c.Expected);
    EXPECT_EQ(surface.Coefficients.size(), Terms(c.Expected).size());
}

// The request is brought into 1 to 4 and lowered while there are fewer than three tiles per term:
// 3 * 6 = 18 for degree 2, 3 * 10 = 30 for degree 3. Twenty tiles give 2, seventeen give 1.
// Caution also weighs how much of the picture is sky: 20 of 1,024 tiles, about 2 %, allow just a
// plane.
INSTANTIATE_TEST_SUITE_P(Masks, GradientDegree,
                         ::testing::Values(DegreeCase{"ZeroFitsOne", 1024, 0, false, 1},
                                           DegreeCase{"NegativeFitsOne", 1024, -3, false, 1},
                                           DegreeCase{"NineFitsFour", 1024, 9, false, 4},
                                           // 30 tiles are needed for degree 3, 18 for degree 2.
                                           DegreeCase{"TwentyTilesFitDegreeTwo", 20, 4, false, 2},
                                           DegreeCase{"SeventeenTilesFitDegreeOne", 17, 4, false, 1},
                                           DegreeCase{"CautiousWithLittleSkyFitsAPlane", 20, 4, true, 1},
                                           DegreeCase{"CautiousWithSkyEverywhereKeepsTheDegree", 1024, 3, true, 3}),
                         [](const auto& info) { return info.param.Name; });

TEST(GradientFitSurface, SevenInliersOrFewerAddNoLocalCorrection) {
    const std::vector<float> plane = [] {
        std::vector<float> p = SomeTiles(7);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Only pixels with data get the tilt; a blank 0 that gained some would become data and
            // add tiles.
            if (p[i] != 0) {
                p[i] += 0.001F * static_cast<float>(i % 320) / 320;
            }
        }
        return p;
    }();
    const std::vector<std::span<const float>> planes{plane};
    // The two runs differ in the local correction alone, so equal results show that none was
    // added.
    const GradientResult local = Remove(planes, 320, 320, 1, true, false, {}, false);
    const GradientResult plain = Remove(planes, 320, 320, 1, false, false, {}, false);
    EXPECT_EQ(*local.Model[0], *plain.Model[0]);
    EXPECT_EQ(*local.Planes[0], *plain.Planes[0]);
}

TEST(GradientFit, GivesTheSameBytesOnOneThreadAsOnMany) {
    const std::vector<float> red = Sky(0.12, 0.02, 0.001, true, 11);
    const std::vector<float> green = Sky(0.10, 0.015, 0.001, true, 12);
    const std::vector<float> blue = Sky(0.08, 0.01, 0.001, true, 13);
    const std::vector<std::span<const float>> planes{red, green, blue};
    const GradientResult many = Remove(planes, Width, Height, 3, true, false, {}, true);
    // An arena of one thread also confines the parallel loops inside the call. For equal bytes no
    // sum may depend on how the work was split.
    tbb::task_arena single(1);
    const GradientResult one = single.execute([&] { return Remove(planes, Width, Height, 3, true, false, {}, true); });
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(*many.Planes[p], *one.Planes[p]) << p;
        EXPECT_EQ(*many.Model[p], *one.Model[p]) << p;
    }
}

TEST(GradientFit, RefusesPlanesOfTheWrongShapeBeforeReadingThem) {
    const std::vector<float> plane(100, 0.1F);
    const std::vector<std::span<const float>> two{plane, plane};
    const std::vector<std::span<const float>> one{plane};
    // Two planes are refused although their sizes are right, and so is an empty list. A plane of
    // 100 values for 10 x 11 pixels would be read past its end if the check came later.
    EXPECT_THROW(Remove(two, 10, 10, 2, false, false, {}, true), std::invalid_argument);
    EXPECT_THROW(Remove(one, 10, 11, 2, false, false, {}, true), std::invalid_argument);
    EXPECT_THROW(Remove({}, 10, 10, 2, false, false, {}, true), std::invalid_argument);
}

TEST(GradientFit, AStopEndsTheRemovalCancelled) {
    const std::vector<float> plane = Sky(0.1, 0.02, 0.001, false, 8);
    const std::vector<std::span<const float>> planes{plane};
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Remove(planes, Width, Height, 2, true, false, stop.get_token(), true), Cancelled);
}

TEST(GradientSurface, HoldsTheLocalCorrectionFlatBeyondTheOutermostCentres) {
    // The polynomial coefficients are all 0, so the rendered values come from the local grid
    // alone.
    const Surface surface{.Degree = 1,
                          .Coefficients = {0, 0, 0},
                          .LocalGrid = std::vector<double>{1, 2, 3, 4},
                          .CentresX = {10, 30},
                          .CentresY = {5, 15}};
    const std::vector<float> rendered = surface.Render(40, 20);
    EXPECT_FLOAT_EQ(rendered[0], 1);              // before the first centres
    EXPECT_FLOAT_EQ(rendered[19 * 40 + 39], 4);   // after the last ones
    // Index 10 * 40 + 20 is x = 20, y = 10, midway between the centres 10 and 30 across and 5 and
    // 15 down: (1 + 2 + 3 + 4) / 4 = 2.5.
    EXPECT_FLOAT_EQ(rendered[10 * 40 + 20], 2.5); // halfway between all four
}

} // namespace
} // namespace halvorn::GradientFit
