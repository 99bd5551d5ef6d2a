/*
 * Checks the linear solver on small systems with known answers: row swaps, an unknown without
 * equations, and results that are not finite.
 */
#include "mosaic/LinearSystem.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace halvorn;

namespace {

TEST(LinearSystem, SolvesWithPivotingAndLeavesItsInputs) {
    // The first pivot is 0: only a row swap lets elimination start.
    const std::vector<double> a{0, 2, 1, 1, 1, 1, 2, 1, 3};
    // Row by row: 2y + z = 5, x + y + z = 5 and 2x + y + 3z = 12, solved by 1, 1, 3.
    const std::vector<double> b{5, 5, 12};
    const std::optional<std::vector<double>> x = MosaicStitcher::SolveLinearSystem(a, b);
    ASSERT_TRUE(x);
    EXPECT_NEAR((*x)[0], 1, 1e-12);
    EXPECT_NEAR((*x)[1], 1, 1e-12);
    EXPECT_NEAR((*x)[2], 3, 1e-12);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(b[0], 5);
}

TEST(LinearSystem, AnUnconstrainedUnknownComesOutZero) {
    // The middle row and column are all 0, so its right side of 7 is ignored and the unknown
    // becomes 0.
    const std::vector<double> a{2, 0, 0, 0, 0, 0, 0, 0, 4};
    const std::optional<std::vector<double>> x = MosaicStitcher::SolveLinearSystem(a, std::vector<double>{2, 7, 8});
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, (std::vector<double>{1, 0, 2}));
}

TEST(LinearSystem, ANonFiniteSolutionIsNone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(MosaicStitcher::SolveLinearSystem(std::vector<double>{1, 0, 0, 1}, std::vector<double>{nan, 1}));
    // No unknowns still counts as solved.
    EXPECT_TRUE(MosaicStitcher::SolveLinearSystem(std::vector<double>{}, std::vector<double>{}));
}

} // namespace
