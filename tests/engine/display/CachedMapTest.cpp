/*
 * Compares one cached map with Stretch::Map, value by value, to show that the cache changes no
 * result.
 */
#include "display/CachedMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace halvorn {
namespace {

TEST(CachedMapTest, AnswersExactlyAsTheCurveDoesWhateverTheOrderOfValues) {
    const Stretch::Curve curve{
        .Maximum = 65535, .Black = 0.012, .Midtone = 0.03, .White = 0.98, .Median = 0.015, .Noise = 4e-4, .Toe = 4e-3};
    CachedMap map(curve);
    std::vector<double> values = {
        0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1, 1e300};
    // Whole numbers and quarters repeat and collide in the slots many times over.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40000; ++i) {
            // Covers 700 to 8199.75 in shuffled quarters; 7919 shares no factor with 30000, so
            // every remainder comes up before one repeats.
            values.push_back(700 + (i * 7919) % 30000 / 4.0);
        }
    }
    for (const double value : values) {
        // NaN must map to a number here, as ASSERT_EQ fails on two NaNs.
        ASSERT_EQ(map(value), Stretch::Map(curve, value)) << value;
    }
}

} // namespace
} // namespace halvorn
