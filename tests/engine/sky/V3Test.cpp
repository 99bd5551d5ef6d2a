/*
 * Checks the vector arithmetic of V3 and its conversion to and from right ascension and
 * declination in radians. Results that are exact in binary or fixed by rule are compared with
 * EXPECT_EQ, the others within a tolerance.
 */
#include "sky/V3.h"

#include "support/SolvePrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace halvorn {
namespace {

constexpr double Pi = std::numbers::pi;

TEST(V3, ProductsAndSumFollowTheRightHandedFrame) {
    const V3 x{1, 0, 0};
    const V3 y{0, 1, 0};
    EXPECT_EQ(V3::Cross(x, y), (V3{0, 0, 1}));
    EXPECT_EQ(V3::Cross(y, x), (V3{0, 0, -1}));
    EXPECT_EQ(V3::Dot(V3{1, 2, 3}, V3{4, -5, 6}), 12.0);
    EXPECT_EQ(V3::Cross(V3{1, 2, 3}, V3{4, 5, 6}), (V3{-3, 6, -3}));
    EXPECT_EQ((V3{1, 2, 3} + V3{0.5, -2, 1}), (V3{1.5, 0, 4}));
}

TEST(V3, NormalizedScalesToUnitLengthAndZeroGivesNonFinite) {
    // The length of (3, 0, 4) is 5. A zero vector has no direction, and the result shows it by
    // non-finite fields, so a caller has to test for that.
    EXPECT_EQ((V3{3, 0, 4}).Normalized(), (V3{0.6, 0, 0.8}));
    const V3 zero = V3{}.Normalized();
    EXPECT_FALSE(std::isfinite(zero.X));
    EXPECT_FALSE(std::isfinite(zero.Z));
}

TEST(V3, RaDecRoundTripsOverTheSphere) {
    // The declinations stop 1e-6 short of the poles, because at a pole itself the right ascension
    // cannot be recovered from the vector.
    const SkyPoint points[] = {
        {0, 0}, {1, 0.5}, {Pi, -0.3}, {2 * Pi - 1e-9, 1.2}, {4.5, -Pi / 2 + 1e-6}, {0.25, Pi / 2 - 1e-6}, {3, -1.5}};
    for (const auto& point : points) {
        const V3 v = V3::FromRaDec(point.Ra, point.Dec);
        EXPECT_NEAR(V3::Dot(v, v), 1, 1e-15);
        const SkyPoint back = v.ToRaDec();
        EXPECT_NEAR(back.Ra, point.Ra, 1e-12) << point.ToString();
        EXPECT_NEAR(back.Dec, point.Dec, 1e-12) << point.ToString();
    }
}

TEST(V3, ToRaDecKeepsRightAscensionInsideZeroToTwoPi) {
    EXPECT_EQ((V3{0, 0, 1}).ToRaDec(), (SkyPoint{0, Pi / 2}));
    EXPECT_EQ((V3{0, 0, -3}).ToRaDec(), (SkyPoint{0, -Pi / 2}));
    // -1e-20 + 2 pi rounds to 2 pi, which is not a right ascension of the range.
    EXPECT_EQ((V3{1, -1e-20, 0}).ToRaDec(), (SkyPoint{0, 0}));
    // The plain arctangent for this direction is -pi / 2, which has to be moved up a turn to 1.5
    // pi.
    const SkyPoint west = (V3{0, -2, 0}).ToRaDec();
    EXPECT_DOUBLE_EQ(west.Ra, 1.5 * Pi);
    EXPECT_EQ(west.Dec, 0);
    // Length does not matter.
    EXPECT_NEAR((V3{5, 5, 5 * std::sqrt(2.0)}).ToRaDec().Dec, Pi / 4, 1e-15);
}

// IEEE comparison calls NaN unequal to itself, so a plain field-by-field == would fail the first
// check. NaN against a number stays unequal.
TEST(V3, EqualityTreatsNaNFieldsAsEqual) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((V3{nan, 1, 2}), (V3{nan, 1, 2}));
    EXPECT_NE((V3{nan, 1, 2}), (V3{nan, 1, 3}));
    EXPECT_NE((V3{nan, 1, 2}), (V3{0, 1, 2}));
}

} // namespace
} // namespace halvorn
