#include "gpu/SimilarityTransform.h"
#include "gpu/QuadPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tarnwick {
namespace {

using Point = SimilarityTransform::Point;

TEST(SimilarityTransform, MatrixCompositionAndInverse) {
    const auto doubled = SimilarityTransform::FromMatrix(2, 0, 0, 2, 5, -3);
    EXPECT_EQ(doubled, (SimilarityTransform{2, 0, 5, -3, 0, 0}));
    EXPECT_DOUBLE_EQ(doubled.Scale(), 2);
    EXPECT_DOUBLE_EQ(doubled.RotationDegrees(), 0);
    EXPECT_EQ(doubled.Apply(1, 1), (Point{7, -1}));
    EXPECT_EQ(SimilarityTransform::Identity().Inverse(), SimilarityTransform::Identity());
    EXPECT_EQ((SimilarityTransform{1e-8, 0, 3, 4, 0, 0}.Inverse()), SimilarityTransform::Identity());
    const SimilarityTransform turn{0.98, 0.17, 12.5, -7.25, 0.004, -0.002};
    const auto back = turn.Then(turn.Inverse()).Apply(123.5, -45.25);
    EXPECT_NEAR(back[0], 123.5, 1e-9);
    EXPECT_NEAR(back[1], -45.25, 1e-9);
    const auto source = SimilarityTransform::SourceOf(turn, {0.25, -0.25});
    const auto mapped = turn.Apply(10, 20);
    const auto found = source.Apply(mapped[0], mapped[1]);
    EXPECT_NEAR(found[0], 10 - 0.25, 1e-9);
    EXPECT_NEAR(found[1], 20 + 0.25, 1e-9);
}

TEST(SimilarityTransform, FitsAndAffineFits) {
    const std::vector<Point> one{{1, 2}};
    EXPECT_FALSE(SimilarityTransform::Fit(one, one));
    const std::vector<Point> same{{1, 2}, {1, 2}, {1, 2}};
    EXPECT_FALSE(SimilarityTransform::Fit(same, same));
    const SimilarityTransform truth{0.99, 0.05, 3, -2, 0, 0};
    std::vector<Point> from{{0, 0}, {100, 30}};
    std::vector<Point> to{truth.Apply(0, 0), truth.Apply(100, 30)};
    const auto exact = SimilarityTransform::Fit(from, to);
    ASSERT_TRUE(exact);
    EXPECT_NEAR(exact->Ar, truth.Ar, 1e-12);
    EXPECT_NEAR(exact->Bi, truth.Bi, 1e-9);

    // 40 pairs with a shear of 0.01 and one gross outlier: the affine fit recovers the shear.
    const SimilarityTransform sheared{1, 0.02, 4, 5, 0.01, 0};
    std::mt19937 random(3);
    std::uniform_real_distribution<double> position(0, 1000);
    from.clear();
    to.clear();
    for (int i = 0; i < 40; ++i) {
        from.push_back({position(random), position(random)});
        to.push_back(sheared.Apply(from.back()[0], from.back()[1]));
    }
    to[7][0] += 40;
    const auto affine = SimilarityTransform::FitAffine(from, to);
    ASSERT_TRUE(affine);
    EXPECT_NEAR(affine->Sx, 0.01, 1e-3);
    const std::vector<Point> fifteenFrom(from.begin(), from.begin() + 15);
    const std::vector<Point> fifteenTo(to.begin(), to.begin() + 15);
    EXPECT_EQ(SimilarityTransform::FitAffine(fifteenFrom, fifteenTo), SimilarityTransform::Fit(fifteenFrom, fifteenTo));
}

TEST(QuadPattern, UnitSquareAndBins) {
    const std::vector<halvorn::PixelPoint> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const auto pattern = QuadPattern::FromPoints(square);
    ASSERT_TRUE(pattern.Valid);
    EXPECT_NEAR(pattern.Ratios[0], std::sqrt(0.5), 1e-12);
    EXPECT_DOUBLE_EQ(pattern.Ratios[4], 1);
    EXPECT_EQ(QuadPattern::BinOf(0.29), 28);
    EXPECT_EQ(QuadPattern::BinOf(1.0), 99);
    EXPECT_EQ(QuadPattern::BinOf(std::nan("")), 0);
}

} // namespace
} // namespace tarnwick
