/*
 * Checks Moments::Measure on boxes whose centre and axes are known beforehand, from the fallback
 * for a box without a positive sum to the least sigmas. Input comes either as a dense box or as a
 * list of BoxValue entries, and the two forms must agree exactly. Only the sampled Gaussian is
 * compared within tolerances.
 */
#include "measure/Moments.h"

#include "support/StarPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace halvorn {
namespace {

// A sampled elliptical Gaussian on a box, axes along x and y.
std::vector<double> Gaussian(int width, int height, double cx, double cy, double sigmaX, double sigmaY) {
    std::vector<double> values;
    // Rows are the outer loop, so pixel (x, y) lands at index y * width + x. No sky is added under
    // the profile.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            values.push_back(1000 * std::exp(-0.5 * ((x - cx) * (x - cx) / (sigmaX * sigmaX) +
                                                     (y - cy) * (y - cy) / (sigmaY * sigmaY))));
        }
    }
    return values;
}

TEST(Moments, ABoxWithoutPositiveSumGivesItsCentreAndUnitSigmas) {
    // The fallback centre is half the width and height, 5 / 2 = 2.5 and 7 / 2 = 3.5, not the
    // middle pixel's index (2, 3).
    EXPECT_EQ(Moments::Measure(std::vector<double>(35, 0.0), 5, 7),
              (Moments::Result{.CentroidX = 2.5, .CentroidY = 3.5, .SigmaMajor = 1, .SigmaMinor = 1}));
    // One positive value is not enough: -1 - 2 + 0 + 1 sums to -2.
    EXPECT_EQ(Moments::Measure(std::vector<double>{-1, -2, 0, 1}, 2, 2),
              (Moments::Result{.CentroidX = 1, .CentroidY = 1, .SigmaMajor = 1, .SigmaMinor = 1}));
}

TEST(Moments, AnEllipticalGaussianGivesItsCentreAndAxes) {
    const auto values = Gaussian(41, 31, 20.3, 14.6, 4.0, 2.0);
    const auto result = Moments::Measure(values, 41, 31);
    EXPECT_NEAR(result.CentroidX, 20.3, 1e-4); // the box cuts the profile's far wings unevenly
    EXPECT_NEAR(result.CentroidY, 14.6, 1e-4);
    EXPECT_NEAR(result.SigmaMajor, 4.0, 1e-3);
    EXPECT_NEAR(result.SigmaMinor, 2.0, 1e-3);
}

TEST(Moments, SigmasAreHeldToTheirLeastValues) {
    // One bright pixel has no spread at all.
    std::vector<double> point(9, 0.0);
    point[4] = 5;
    // Index 4 is pixel (1, 1). The fallback would give a centroid of 1.5 and a minor sigma of 1,
    // so this result proves that the pixel was measured.
    EXPECT_EQ(Moments::Measure(point, 3, 3),
              (Moments::Result{.CentroidX = 1, .CentroidY = 1, .SigmaMajor = 1, .SigmaMinor = 0.1}));
}

TEST(Moments, TheSparseFormMatchesTheDenseBoxExactly) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-50, 500);
    std::bernoulli_distribution listed(0.4);
    const int width = 13;
    const int height = 9;
    std::vector<double> dense(static_cast<std::size_t>(width * height), 0.0);
    std::vector<Moments::BoxValue> sparse;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (listed(random)) {
                const double v = value(random);
                dense[static_cast<std::size_t>(y * width + x)] = v;
                // Entries follow the dense box's row order. Rounding in a floating-point sum
                // depends on its order, so keep this order for the exact comparison below.
                sparse.push_back({.X = x, .Y = y, .Value = v});
            }
        }
    }
    EXPECT_EQ(Moments::Measure(sparse, width, height), Moments::Measure(dense, width, height));
}

} // namespace
} // namespace halvorn
