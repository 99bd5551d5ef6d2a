#include "common/Lanczos3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace halvorn {
namespace {

TEST(Lanczos3, IsOneAtTheCentreZeroAtWholePixelsAndPastItsReach) {
    EXPECT_EQ(Lanczos3(0), 1);
    EXPECT_NEAR(Lanczos3(1), 0, 1e-15);
    EXPECT_NEAR(Lanczos3(-2), 0, 1e-15);
    EXPECT_EQ(Lanczos3(3), 0);
    EXPECT_EQ(Lanczos3(-4.5), 0);
    EXPECT_NEAR(Lanczos3(0.5),
                3 * std::sin(std::numbers::pi / 2) * std::sin(std::numbers::pi / 6) / std::pow(std::numbers::pi / 2, 2),
                1e-15);
}

// Within the centre rule's width the kernel is exactly 1; just past it the formula gives 1 to its rounding, so the
// rule changes nothing a float table or weight can hold; and values too small for the formula give no NaN.
TEST(Lanczos3, TheCentreRuleGivesOneWhereTheFormulaWouldRoundToIt) {
    EXPECT_EQ(Lanczos3(0.5 * Lanczos3Centre), 1);
    EXPECT_EQ(Lanczos3(-0.5 * Lanczos3Centre), 1);
    EXPECT_EQ(Lanczos3(1e-300), 1);
    EXPECT_EQ(static_cast<float>(Lanczos3(Lanczos3Centre)), 1.0F);
    EXPECT_EQ(Lanczos3(0.25), Lanczos3(-0.25));
}

} // namespace
} // namespace halvorn
