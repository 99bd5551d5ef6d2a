#include "gpu/SimilarityTransform.h"
#include "gpu/QuadPattern.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnwick {
namespace {

// The warp's source map takes a reference pixel back to the frame, measured from a colour plane's offset, and the
// kernels get the six numbers as they are.
TEST(SimilarityTransform, SourceMapAndDeviceRecord) {
    const SimilarityTransform turn{0.98, 0.17, 12.5, -7.25, 0.004, -0.002};
    const auto source = SourceOf(turn, 0.25, -0.25);
    const auto mapped = turn.Apply(10, 20);
    const auto found = source.Apply(mapped.X, mapped.Y);
    EXPECT_NEAR(found.X, 10 - 0.25, 1e-9);
    EXPECT_NEAR(found.Y, 20 + 0.25, 1e-9);
    const auto record = ToDevice(turn);
    EXPECT_EQ((SimilarityTransform{record.Ar, record.Ai, record.Br, record.Bi, record.Sx, record.Sy}), turn);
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
