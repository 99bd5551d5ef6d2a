#include "common/NanOrder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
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

} // namespace
} // namespace halvorn
