/*
 * Checks selection by rank and by percentile against hand-worked values and against a full sort. A
 * percentile is read at position p / 100 * (n - 1) of the sorted order, with linear interpolation
 * between neighbours, and NaN ranks below the numbers. Small fixed vectors cover the edges, while
 * seeded random ones compare each index with a sort through NanOrder, so that both sides rank NaN
 * alike.
 */
#include "measure/Select.h"

#include "common/NanOrder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace halvorn {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Select, PercentileInterpolatesBetweenOrderStatistics) {
    std::vector<float> two{10, 0};
    EXPECT_EQ(Select::Percentile(two, 50), 5);
    std::vector<float> five{4, 0, 3, 1, 2};
    EXPECT_EQ(Select::Percentile(five, 0), 0);
    EXPECT_EQ(Select::Percentile(five, 100), 4);
    EXPECT_EQ(Select::Percentile(five, 50), 2);
    EXPECT_DOUBLE_EQ(Select::Percentile(five, 10), 0.4); // x = 0.4 between 0 and 1
    EXPECT_DOUBLE_EQ(Select::Percentile(five, 90), 3.6);
    // An empty vector gives 0, whereas NthElement throws for an index it cannot serve.
    std::vector<float> none;
    EXPECT_EQ(Select::Percentile(none, 50), 0);
    std::vector<float> one{7};
    EXPECT_EQ(Select::Percentile(one, 25), 7);
}

TEST(Select, PercentileOutsideTheRangeIsHeldToIt) {
    std::vector<float> values{1, 2, 3};
    EXPECT_EQ(Select::Percentile(values, -20), 1);
    EXPECT_EQ(Select::Percentile(values, 250), 3);
    // Comparisons with NaN are false, so a NaN percentage can slip past a plain range check; it
    // must land on the lowest value.
    EXPECT_EQ(Select::Percentile(values, std::numeric_limits<double>::quiet_NaN()), 1);
}

TEST(Select, NanCountsAsTheLowestValue) {
    std::vector<float> values{5, NaN, 1, NaN};
    EXPECT_EQ(Select::Percentile(values, 100), 5);
    // The sorted order is NaN, NaN, 1, 5, so index 1 is still NaN.
    EXPECT_TRUE(std::isnan(Select::NthElement(values, 1)));
    EXPECT_EQ(Select::NthElement(values, 2), 1);
}

TEST(Select, NthElementAgreesWithSortingForEveryIndex) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> few(0, 4);
    std::normal_distribution<float> normal(0, 100);
    std::uniform_real_distribution<float> unit;
    for (int trial = 0; trial < 4; ++trial) {
        // Sizes are 1, 257, 514 and 771. Even trials draw whole numbers from 0 to 4 for many ties.
        std::vector<float> input(trial == 0 ? 1 : 257 * trial);
        for (float& value : input) {
            const float draw = unit(random);
            value = draw < 0.1f ? NaN : (trial % 2 == 0 ? static_cast<float>(few(random)) : normal(random));
        }
        std::vector<float> sorted = input;
        std::sort(sorted.begin(), sorted.end(), NanOrder{});
        for (int k = 0; k < static_cast<int>(input.size()); ++k) {
            std::vector<float> values = input;
            const float selected = Select::NthElement(values, k);
            const float expected = sorted[static_cast<std::size_t>(k)];
            // NaN does not equal itself, so a NaN pair needs its own check.
            ASSERT_TRUE(selected == expected || (std::isnan(selected) && std::isnan(expected))) << "k=" << k;
        }
    }
}

TEST(Select, NthElementOfASortedRunAndOfAllEqualValues) {
    std::vector<float> ascending(10000);
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        ascending[i] = static_cast<float>(i);
    }
    std::vector<float> descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(Select::NthElement(ascending, 9999), 9999);
    EXPECT_EQ(Select::NthElement(descending, 1234), 1234);
    std::vector<float> flat(5000, 42);
    EXPECT_EQ(Select::NthElement(flat, 2500), 42);
}

TEST(Select, NthElementOutsideTheArrayThrows) {
    std::vector<float> values{1, 2};
    EXPECT_THROW(Select::NthElement(values, 2), std::out_of_range);
    EXPECT_THROW(Select::NthElement(values, -1), std::out_of_range);
}

} // namespace
} // namespace halvorn
