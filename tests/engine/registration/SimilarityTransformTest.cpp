/*
 * Pins down the arithmetic of SimilarityTransform: mapping points, chaining, inverting, comparing,
 * printing and fitting to point pairs. The fitting tests push known source points through a chosen
 * transform and expect that transform back, so they lean on Apply, which is checked against
 * hand-written sums. Where a full affine fit is not accepted, FitAffine is expected to give the
 * same result as Fit.
 */
#include "registration/SimilarityTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

namespace halvorn {
namespace {

// Sx and Sy stay 0, so the result is a pure similarity: 30 degrees at scale 2 gives Ar = 1.732 and
// Ai = 1.
SimilarityTransform Rotation(double degrees, double scale, double br, double bi) {
    const double radians = degrees * std::numbers::pi / 180;
    return SimilarityTransform{.Ar = scale * std::cos(radians), .Ai = scale * std::sin(radians), .Br = br, .Bi = bi};
}

// One tolerance covers both the unitless matrix terms and the pixel offsets. Sx and Sy are
// compared too, so shear left in a result that should be a similarity fails the check.
void ExpectNear(const SimilarityTransform& actual, const SimilarityTransform& expected, double tolerance) {
    EXPECT_NEAR(actual.Ar, expected.Ar, tolerance) << actual.ToString();
    EXPECT_NEAR(actual.Ai, expected.Ai, tolerance) << actual.ToString();
    EXPECT_NEAR(actual.Br, expected.Br, tolerance) << actual.ToString();
    EXPECT_NEAR(actual.Bi, expected.Bi, tolerance) << actual.ToString();
    EXPECT_NEAR(actual.Sx, expected.Sx, tolerance) << actual.ToString();
    EXPECT_NEAR(actual.Sy, expected.Sy, tolerance) << actual.ToString();
}

TEST(SimilarityTransform, AppliesTheAffineMatrix) {
    // M01 is Sx - Ai = 0.5 - 1 and M11 is Ar + Sy = 2 + 0.25, so (3, 4) maps to (14, 7).
    const SimilarityTransform transform{.Ar = 2, .Ai = 1, .Br = 10, .Bi = -5, .Sx = 0.5, .Sy = 0.25};
    EXPECT_EQ(transform.M01(), -0.5);
    EXPECT_EQ(transform.M11(), 2.25);
    const PixelPoint mapped = transform.Apply(3, 4);
    EXPECT_DOUBLE_EQ(mapped.X, 2 * 3 - 0.5 * 4 + 10);
    EXPECT_DOUBLE_EQ(mapped.Y, 1 * 3 + 2.25 * 4 - 5);
    EXPECT_NEAR(Rotation(30, 2, 0, 0).RotationDegrees(), 30, 1e-12);
    EXPECT_NEAR(Rotation(-150, 1.5, 0, 0).Scale(), 1.5, 1e-12);
}

TEST(SimilarityTransform, ThenWithItsInverseIsTheIdentityAndOrderMatters) {
    const SimilarityTransform a{.Ar = 0.9, .Ai = 0.3, .Br = 12.5, .Bi = -4, .Sx = 0.01, .Sy = -0.02};
    ExpectNear(a.Then(a.Inverse()), SimilarityTransform::Identity(), 1e-12);
    ExpectNear(a.Inverse().Then(a), SimilarityTransform::Identity(), 1e-12);
    const SimilarityTransform b = Rotation(10, 1, 3, 0);
    EXPECT_NE(a.Then(b), b.Then(a));
    // a.Then(b) applies a first and b second, the reverse of how the nested Apply calls read.
    const PixelPoint once = b.Apply(a.Apply(7, 9));
    const PixelPoint composed = a.Then(b).Apply(7, 9);
    EXPECT_NEAR(composed.X, once.X, 1e-12);
    EXPECT_NEAR(composed.Y, once.Y, 1e-12);
}

TEST(SimilarityTransform, SingularInverseIsTheIdentity) {
    // Ar and Ai default to 0, so the whole matrix is zero and only the offset is set. Inverse then
    // drops the offset as well and returns the plain identity.
    const SimilarityTransform singular{.Br = 5, .Bi = 6};
    EXPECT_TRUE(singular.IsDegenerate());
    EXPECT_EQ(singular.Inverse(), SimilarityTransform::Identity());
    EXPECT_FALSE(SimilarityTransform::Identity().IsDegenerate());
}

TEST(SimilarityTransform, EqualityHashAndText) {
    // NaN differs from itself under ==, yet two transforms with NaN in the same field must compare
    // equal and hash alike, or the set would hold two entries.
    const double nan = std::nan("");
    const SimilarityTransform a{.Ar = nan, .Ai = 1};
    EXPECT_EQ(a, (SimilarityTransform{.Ar = nan, .Ai = 1}));
    EXPECT_NE(SimilarityTransform{}, SimilarityTransform::Identity());
    std::unordered_set<SimilarityTransform, SimilarityTransformHash> set{a, SimilarityTransform{.Ar = nan, .Ai = 1}};
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(SimilarityTransform::Identity().ToString(),
              "SimilarityTransform { Ar = 1, Ai = 0, Br = 0, Bi = 0, Sx = 0, Sy = 0, M00 = 1, M01 = 0, M10 = 0, "
              "M11 = 1, Scale = 1, RotationDegrees = 0 }");
}

TEST(SimilarityTransform, FitRecoversASimilarityAndRefusesDegenerateLists) {
    const SimilarityTransform truth = Rotation(12, 1.01, 40, -25);
    const std::vector<PixelPoint> source{{10, 10}, {200, 30}, {50, 180}, {120, 120}};
    std::vector<PixelPoint> target;
    for (const PixelPoint& point : source) {
        target.push_back(truth.Apply(point));
    }
    const auto fitted = SimilarityTransform::Fit(source, target);
    ASSERT_TRUE(fitted);
    ExpectNear(*fitted, truth, 1e-9);

    const std::vector<PixelPoint> one{{1, 2}};
    EXPECT_FALSE(SimilarityTransform::Fit(one, one));
    const std::vector<PixelPoint> same{{5, 5}, {5, 5}, {5, 5}};
    EXPECT_FALSE(SimilarityTransform::Fit(same, target));
    EXPECT_FALSE(SimilarityTransform::FitAffine(same, target, 3));
}

TEST(SimilarityTransform, FitAffineOfFivePairsIsFit) {
    const std::vector<PixelPoint> source{{0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 40}};
    // The targets are a pixel or two off any exact similarity, so an affine fit to them would come
    // out different from the similarity fit.
    const std::vector<PixelPoint> target{{3, 1}, {104, 2}, {2, 99}, {105, 101}, {54, 42}};
    EXPECT_EQ(SimilarityTransform::FitAffine(source, target, 3), SimilarityTransform::Fit(source, target));
}

TEST(SimilarityTransform, FitAffineTakesASmallShearAndRefusesALargeOne) {
    std::vector<PixelPoint> source;
    for (int k = 0; k < 20; ++k) {
        // The remainders scatter 20 distinct points over a 300 by 200 area without randomness: (0,
        // 0), (37, 71), (74, 142), (111, 13) and so on.
        source.push_back({std::fmod(k * 37.0, 300), std::fmod(k * 71.0, 200)});
    }
    const auto mapThrough = [&](const SimilarityTransform& transform) {
        std::vector<PixelPoint> target;
        for (const PixelPoint& point : source) {
            target.push_back(transform.Apply(point));
        }
        return target;
    };
    const SimilarityTransform small{.Ar = 1, .Ai = 0.01, .Br = 5, .Bi = 7, .Sx = 0.005, .Sy = 0.004};
    const auto refined = SimilarityTransform::FitAffine(source, mapThrough(small), 3);
    ASSERT_TRUE(refined);
    ExpectNear(*refined, small, 1e-9);

    // A 10 % stretch in x strays too far from a similarity: the similarity fit stands.
    const SimilarityTransform stretched{.Ar = 1.1, .Ai = 0, .Br = 0, .Bi = 0, .Sx = 0, .Sy = -0.1};
    // M00 is 1.1 while M11 is 1.1 - 0.1 = 1, so only x is stretched.
    const auto target = mapThrough(stretched);
    EXPECT_EQ(SimilarityTransform::FitAffine(source, target, 3), SimilarityTransform::Fit(source, target));
}

} // namespace
} // namespace halvorn
