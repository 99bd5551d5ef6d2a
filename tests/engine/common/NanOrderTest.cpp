/*
 * Checks an ordering of floats and doubles in which NaN sits below minus infinity and ties with
 * itself. Less, Max, UpperMedian and use as a std::sort comparator are each held to that one rule.
 * Plain < would not do for sorting, as it makes NaN equivalent to every number and so breaks the
 * strict weak order that std::sort requires.
 */
#include "common/NanOrder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <span>
#include <vector>

namespace halvorn {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(NanOrder, NanSortsBelowEveryNumberAndEqualToNan) {
    EXPECT_TRUE(NanOrder::Less(NaN, -Inf));
    EXPECT_FALSE(NanOrder::Less(-Inf, NaN));
    EXPECT_FALSE(NanOrder::Less(NaN, NaN));
    EXPECT_TRUE(NanOrder::Less(1.0f, 2.0f));
    EXPECT_FALSE(NanOrder::Less(2.0, 2.0));
    EXPECT_EQ(NanOrder::Max(NaN, -Inf), -Inf);
    EXPECT_EQ(NanOrder::Max(3.0f, std::numeric_limits<float>::quiet_NaN()), 3.0f);
    EXPECT_TRUE(std::isnan(NanOrder::Max(NaN, NaN)));
}

TEST(NanOrder, SortsMixedValuesWithNanFirst) {
    std::vector<double> values{3, NaN, -1, Inf, NaN, 0, -Inf, 2};
    std::sort(values.begin(), values.end(), NanOrder{});
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_TRUE(std::isnan(values[1]));
    EXPECT_EQ(std::vector<double>(values.begin() + 2, values.end()), (std::vector<double>{-Inf, -1, 0, 2, 3, Inf}));
}

// The value at index count / 2 of the values in the order, in either width; NaN, lowest, pushes it upwards.
TEST(NanOrder, UpperMedianIsTheValueAtHalfTheCount) {
    // In order these are NaN, 1, 3, 4, and index 4 / 2 = 2 holds 3.
    std::vector<double> doubles{4, NaN, 1, 3};
    EXPECT_EQ(NanOrder::UpperMedian(std::span<double>(doubles)), 3);
    std::vector<float> floats{5, 1, 3, 2, 4};
    EXPECT_EQ(NanOrder::UpperMedian(std::span<float>(floats)), 3);
    std::vector<float> none;
    // An empty span has no middle element and gives 0.
    EXPECT_EQ(NanOrder::UpperMedian(std::span<float>(none)), 0);
}

} // namespace
} // namespace halvorn
