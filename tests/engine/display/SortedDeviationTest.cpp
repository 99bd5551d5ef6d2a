#include "display/SortedDeviation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// What the walk stands in for: every distance made, then the k-th selected.
template <typename T> T SelectedDeviation(const std::vector<T>& values, T centre, std::size_t k) {
    std::vector<T> deviations;
    for (const T value : values) {
        deviations.push_back(std::abs(value - centre));
    }
    std::nth_element(deviations.begin(), deviations.begin() + static_cast<std::ptrdiff_t>(k), deviations.end());
    return deviations[k];
}

struct DeviationCase {
    std::string Name;
    int Count = 0;
    int Levels = 0;        // values drawn from this many steps (0: continuous), so that ties are common
    double CentreAt = 0.5; // the centre's place: a fraction of the sorted run, or beyond its ends
};

class SortedDeviation : public ::testing::TestWithParam<DeviationCase> {};

// Every rank of the distances, to the bit, for floats and doubles: centres inside the run, on a repeated value and
// outside it on either side.
TEST_P(SortedDeviation, EveryRankIsTheSelectedDistance) {
    const DeviationCase& row = GetParam();
    std::mt19937 random(static_cast<std::uint32_t>(row.Count * 31 + row.Levels));
    std::normal_distribution<double> sky(400, 30);
    std::vector<double> doubles;
    for (int i = 0; i < row.Count; ++i) {
        const double value = sky(random);
        doubles.push_back(row.Levels > 0 ? std::round(value / 30 * row.Levels) : value);
    }
    std::sort(doubles.begin(), doubles.end());
    std::vector<float> floats(doubles.begin(), doubles.end());
    std::sort(floats.begin(), floats.end());
    const auto centreOf = [&row](const auto& sorted) {
        using T = typename std::decay_t<decltype(sorted)>::value_type;
        if (row.CentreAt < 0) {
            return sorted.front() - T(5);
        }
        if (row.CentreAt > 1) {
            return sorted.back() + T(5);
        }
        return sorted[static_cast<std::size_t>(row.CentreAt * static_cast<double>(sorted.size() - 1))];
    };
    const double doubleCentre = centreOf(doubles);
    const float floatCentre = centreOf(floats);
    for (std::size_t k = 0; k < doubles.size(); ++k) {
        ASSERT_EQ(SortedDeviationAt<double>(doubles, doubleCentre, k), SelectedDeviation(doubles, doubleCentre, k))
            << k;
        ASSERT_EQ(SortedDeviationAt<float>(floats, floatCentre, k), SelectedDeviation(floats, floatCentre, k)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SortedDeviation,
                         ::testing::Values(DeviationCase{"One", 1, 0, 0.5}, DeviationCase{"Continuous", 301, 0, 0.4},
                                           DeviationCase{"ManyTies", 257, 3, 0.5},
                                           DeviationCase{"CentreBelow", 120, 0, -1},
                                           DeviationCase{"CentreAbove", 120, 5, 2},
                                           DeviationCase{"CentreAtTheBottom", 90, 2, 0}),
                         [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
