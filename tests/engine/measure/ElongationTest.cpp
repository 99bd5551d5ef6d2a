/*
 * Pins the conversions between ellipticity and percent elongation, their limits, and the round
 * trip from one to the other.
 */
#include "measure/Elongation.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(Elongation, ConvertsEllipticityToPercentLongerThanWide) {
    EXPECT_EQ(Elongation::Percent(0), 0);
    // The axis ratio is sqrt((1 + e) / (1 - e)): for e = 0.2 that is sqrt(1.5) = 1.2247, so
    // 22.47%.
    EXPECT_NEAR(Elongation::Percent(0.2), 22.47, 0.005);
    EXPECT_NEAR(Elongation::Percent(0.15), 16.32, 0.005); // shown as 16%
    EXPECT_NEAR(Elongation::Percent(0.08), 8.35, 0.005);
    EXPECT_NEAR(Elongation::Percent(1), 1310.7, 0.05); // held to 0.99, so it stays finite
    EXPECT_EQ(Elongation::Percent(-0.3), 0);
}

TEST(Elongation, ConvertsPercentBackToEllipticity) {
    EXPECT_NEAR(Elongation::Ellipticity(22.47), 0.2, 1e-4);
    EXPECT_EQ(Elongation::Ellipticity(-5), 0);
    for (const double e : {0.0, 0.05, 0.15, 0.5, 0.9}) {
        EXPECT_NEAR(Elongation::Ellipticity(Elongation::Percent(e)), e, 1e-12) << e;
    }
}

} // namespace
} // namespace halvorn
