/*
 * Checks the medians, the k-th element selection and the NaN-ignoring maximum of Stats, first on
 * small rows worked out by hand and then on long generated data compared with a full sort.
 * Everything but the maximum rests on one order, NanOrder, which puts NaN below every number, so
 * the reference sorts use it too. Results are mostly compared through Same, because a NaN result
 * is often the right one. The random data comes from fixed seeds, drawn in sequence from one
 * engine per test, so adding a draw changes the data that follows it.
 */
#include "measure/Stats.h"

#include "common/NanOrder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// NaN-aware equality for expected values that are themselves NaN.
bool Same(double a, double b) {
    // NaN never equals itself, hence the second half. The first half also accepts -0.0 for 0.0, so
    // a median of mixed zeros may come back with either sign.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// One row for either median suite. Name becomes part of the test's name, so it must be unique
// within its suite and hold only characters that GoogleTest allows there.
struct MedianCase {
    std::string Name;
    std::vector<double> Values;
    double Expected;
};

class StatsMedian : public ::testing::TestWithParam<MedianCase> {};

TEST_P(StatsMedian, GivesTheGeneralMedian) {
    const MedianCase& row = GetParam();
    std::vector<double> values = row.Values;
    // The span form gets its own copy, as the row is const; the order it leaves behind is not
    // checked.
    EXPECT_TRUE(Same(Stats::Median(std::span<double>(values)), row.Expected));
    // The copying form gives the same and leaves the caller's order alone.
    std::vector<double> untouched = row.Values;
    EXPECT_TRUE(Same(Stats::Median(untouched), row.Expected));
    for (std::size_t i = 0; i < untouched.size(); ++i) {
        // Compared element by element, since comparing whole vectors would fail on any row that
        // holds NaN.
        EXPECT_TRUE(Same(untouched[i], row.Values[i]));
    }
}

// An even count averages the two middle values: 4, 1, 1, 1, 9, 9 sorts to 1, 1, 1, 4, 9, 9 and
// gives (1 + 4) / 2 = 2.5. A NaN in the middle makes the result NaN, and no values at all give 0.
INSTANTIATE_TEST_SUITE_P(Rows, StatsMedian,
                         ::testing::Values(MedianCase{"Even", {1, 2, 3, 4}, 2.5}, MedianCase{"Odd", {5, 1, 3}, 3},
                                           MedianCase{"Empty", {}, 0}, MedianCase{"One", {7}, 7},
                                           MedianCase{"Two", {9, -1}, 4}, MedianCase{"AllEqual", {2, 2, 2, 2, 2, 2}, 2},
                                           MedianCase{"EvenWithRepeatsBelowMiddle", {4, 1, 1, 1, 9, 9}, 2.5},
                                           // NaN sorts below every number: NaN, 1, 2 has 1 in the middle.
                                           MedianCase{"NanIsLowest", {2, NaN, 1}, 1},
                                           MedianCase{"EvenWithNan", {3, NaN, 1, 2}, 1.5},
                                           MedianCase{"MostlyNan", {NaN, 5, NaN}, NaN},
                                           MedianCase{"AllNan", {NaN, NaN}, NaN},
                                           MedianCase{"Huge", {3e38, -3e38, 3e38, 3e38}, 3e38}),
                         [](const auto& info) { return info.param.Name; });

class StatsUpperMedian : public ::testing::TestWithParam<MedianCase> {};

// The double and the float forms pick the same element: the one at count / 2 in the NaN order.
TEST_P(StatsUpperMedian, TakesTheHigherMiddleValueInTheNanOrder) {
    const MedianCase& row = GetParam();
    std::vector<double> values = row.Values;
    EXPECT_TRUE(Same(Stats::UpperMedian(std::span<double>(values)), row.Expected));
    std::vector<float> floats(row.Values.begin(), row.Values.end());
    // The expected values are small whole numbers or NaN, so narrowing them to float loses
    // nothing.
    EXPECT_TRUE(Same(Stats::UpperMedian(std::span<float>(floats)), static_cast<float>(row.Expected)));
}

// No averaging here: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and index 4 / 2 = 2 holds 3. With 3, NaN, 1, 2
// the same index holds 2, where the general median gives 1.5.
INSTANTIATE_TEST_SUITE_P(
    Rows, StatsUpperMedian,
    ::testing::Values(MedianCase{"Even", {4, 1, 3, 2}, 3}, MedianCase{"Odd", {5, 1, 3}, 3}, MedianCase{"Empty", {}, 0},
                      MedianCase{"One", {7}, 7}, MedianCase{"Two", {9, -1}, 9},
                      // NaN sorts below every number, so it pushes the middle upwards.
                      MedianCase{"NanIsLowest", {2, NaN, 1}, 1}, MedianCase{"EvenWithNan", {3, NaN, 1, 2}, 2},
                      MedianCase{"MostlyNan", {NaN, 5, NaN}, NaN}, MedianCase{"AllNan", {NaN, NaN}, NaN}),
    [](const auto& info) { return info.param.Name; });

// Inputs that trouble a quickselect: sorted, reversed, few distinct values, many NaN.
std::vector<std::vector<double>> HardInputs() {
    std::mt19937_64 random(7);
    std::vector<std::vector<double>> inputs;
    std::vector<double> ascending(1001);
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        ascending[i] = static_cast<double>(i);
    }
    inputs.push_back(ascending);
    inputs.emplace_back(ascending.rbegin(), ascending.rend());
    std::vector<double> fewValues(2000);
    std::uniform_int_distribution<int> three(0, 2);
    for (double& value : fewValues) {
        // Only 0, 1 and 2 occur, so each value repeats hundreds of times and a partition meets
        // long runs equal to its pivot.
        value = three(random);
    }
    inputs.push_back(fewValues);
    std::vector<double> noisy(4096);
    std::normal_distribution<double> normal(100, 10);
    std::uniform_real_distribution<double> unit;
    for (double& value : noisy) {
        value = unit(random) < 0.2 ? NaN : normal(random);
    }
    inputs.push_back(noisy);
    // Organ pipe: up then down, a classic median-of-3 adversary shape.
    std::vector<double> organ;
    for (int i = 0; i < 1000; ++i) {
        organ.push_back(i);
    }
    for (int i = 1000; i > 0; --i) {
        organ.push_back(i);
    }
    inputs.push_back(organ);
    return inputs;
}

TEST(Stats, SelectFindsEveryOrderStatisticAndPartitions) {
    for (const auto& input : HardInputs()) {
        std::vector<double> sorted = input;
        // Plain < is no valid ordering for std::sort once NaN is present, so the reference must
        // sort with NanOrder.
        std::sort(sorted.begin(), sorted.end(), NanOrder{});
        // The last index relies on each input being non-empty; a size of 0 would wrap around.
        for (const std::size_t k : {std::size_t{0}, input.size() / 3, input.size() / 2, input.size() - 1}) {
            // Select reorders its argument, so each k starts from a fresh copy.
            std::vector<double> values = input;
            const double selected = Stats::Select(values, k);
            ASSERT_TRUE(Same(selected, sorted[k])) << "k=" << k << " of " << input.size();
            ASSERT_TRUE(Same(values[k], selected));
            for (std::size_t i = 0; i < values.size(); ++i) {
                // Nothing before k may be greater than the selected value and nothing from k on
                // may be less. Equal values may stand on either side.
                ASSERT_FALSE(i < k ? NanOrder::Less(selected, values[i]) : NanOrder::Less(values[i], selected))
                    << "index " << i << " on the wrong side of " << k;
            }
        }
    }
}

// The median by its definition: sort with NaN first and take the middle.
double SortedMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end(), NanOrder{});
    const std::size_t k = values.size() / 2;
    // Needs at least one value, as k - 1 would wrap around for an empty vector.
    return values.size() % 2 == 1 ? values[k] : (values[k - 1] + values[k]) / 2;
}

TEST(Stats, LargeMediansAgreeWithSortingWhateverTheValues) {
    // Long spans take a sampled shortcut; these shapes include ones that defeat the sample (a period matching its
    // stride, a median among many equal values, mostly NaN), where the plain selection must take over.
    std::mt19937_64 random(21);
    std::normal_distribution<double> sky(1000, 30);
    std::uniform_real_distribution<double> unit;
    // Needs n of at least 1024, or the step n / 1024 in shape 2 becomes a division by zero.
    const auto make = [&](std::size_t n, int shape) {
        std::vector<double> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            switch (shape) {
            case 0:
                values[i] = sky(random);
                break;
            case 1:
                values[i] = std::round(sky(random));
                break;
            case 2:
                // For n = 4096 the step is 4, so a quarter of the values are outliers; for 4095 it
                // is 3, a third. Both stay below half, so the true median is still a sky value.
                values[i] = i % (n / 1024) == 0 ? 1e9 : sky(random);
                break; // every sampled value is an outlier
            case 3:
                // With about 55 % NaN sorted to the front, the middle falls among them and the
                // expected median is NaN.
                values[i] = unit(random) < 0.55 ? NaN : sky(random);
                break;
            case 4:
                values[i] = unit(random) < 0.3 ? NaN : (unit(random) < 0.5 ? -0.0 : 0.0);
                break;
            case 5:
                values[i] = static_cast<double>(i);
                break; // sorted
            case 6:
                values[i] =
                    unit(random) < 0.01 ? std::numeric_limits<double>::infinity() : std::floor(3 * unit(random));
                break;
            default:
                // For an even count split exactly in half the two middle values average to 0;
                // otherwise the median is one of the two extremes. Their sum stays within the
                // range of a double.
                values[i] = unit(random) < 0.5 ? -1e300 : 1e300;
                break;
            }
        }
        return values;
    };
    // Both odd and even counts are needed, as only even ones average two elements.
    for (const std::size_t n :
         {std::size_t{4095}, std::size_t{4096}, std::size_t{4097}, std::size_t{65536}, std::size_t{100001}}) {
        // Shape 7 is the default branch; a new case needs a higher bound here to be reached.
        for (int shape = 0; shape < 8; ++shape) {
            const std::vector<double> values = make(n, shape);
            ASSERT_TRUE(Same(Stats::Median(values), SortedMedian(values))) << "n=" << n << " shape " << shape;
        }
    }
}

TEST(Stats, SelectPastTheEndThrows) {
    std::vector<double> values{1, 2, 3};
    // With three values the last valid k is 2. An empty span has no valid k, so even 0 throws,
    // whereas its median is 0.
    EXPECT_THROW(Stats::Select(values, 3), std::out_of_range);
    std::vector<double> none;
    EXPECT_THROW(Stats::Select(none, 0), std::out_of_range);
}

TEST(Stats, MedianOf3IsTheMiddleOfEveryPermutation) {
    std::vector<double> values{1, 2, 3};
    // The values start in ascending order, so next_permutation visits all six orders before it
    // returns false.
    do {
        EXPECT_EQ(Stats::MedianOf3(values[0], values[1], values[2]), 2);
    } while (std::next_permutation(values.begin(), values.end()));
    // In the NaN order this is NaN, 1, 5, with 1 in the middle; two NaN fill the lowest places and
    // make the middle NaN.
    EXPECT_EQ(Stats::MedianOf3(NaN, 5, 1), 1);
    EXPECT_TRUE(std::isnan(Stats::MedianOf3(NaN, NaN, 1)));
}

TEST(Stats, MaxOrZeroIgnoresNanAndNonPositiveValues) {
    EXPECT_EQ(Stats::MaxOrZero({}), 0);
    const std::vector<float> negative{-5, -1, -0.5f};
    EXPECT_EQ(Stats::MaxOrZero(negative), 0);
    // NaN comes first, which would spoil a maximum that simply started from the first element.
    const std::vector<float> withNan{std::numeric_limits<float>::quiet_NaN(), 3, 1};
    EXPECT_EQ(Stats::MaxOrZero(withNan), 3);
    // Several blocks, the largest value in the last, short one.
    std::vector<float> many(3 * 65536 + 17, 1.0f);
    many.back() = 40000;
    // Index 70000 lies in the second run of 65536 values, so a NaN there must not hide the maximum
    // found later.
    many[70000] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Stats::MaxOrZero(many), 40000);
    const std::vector<float> huge{std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()};
    EXPECT_EQ(Stats::MaxOrZero(huge), std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace halvorn
