#include "common/FloatLanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// This file is built twice: into the common tests as the program gets it, and with HALVORN_GENERIC_LANES into a
// test of its own, so that the plain form other processors get passes the same cases.
TEST(FloatLanes, TakesTheFormItWasBuiltFor) {
#if defined(HALVORN_GENERIC_LANES)
    EXPECT_FALSE(SseLanes);
#elif defined(__SSE__)
    EXPECT_TRUE(SseLanes);
#endif
}

struct LanesCase {
    std::string Name;
    std::array<std::int32_t, 8> Lanes;
};

// The answer by its definition: some lane has its top bit set.
bool AnySetByDefinition(const std::array<std::int32_t, 8>& lanes) {
    for (const std::int32_t lane : lanes) {
        if (lane < 0) {
            return true;
        }
    }
    return false;
}

class FloatLanesAnyLane : public ::testing::TestWithParam<LanesCase> {};

constexpr std::int32_t Set = -1;
constexpr std::int32_t TopBitOnly = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t AllButTopBit = std::numeric_limits<std::int32_t>::max();

TEST_P(FloatLanesAnyLane, TellsWhetherATopBitIsSet) {
    const LanesCase& row = GetParam();
    Ints8 lanes;
    std::memcpy(&lanes, row.Lanes.data(), sizeof lanes);
    const bool expected = AnySetByDefinition(row.Lanes);
    EXPECT_EQ(AnyLane(lanes), expected);
    Ints4 low;
    Ints4 high;
    std::memcpy(&low, row.Lanes.data(), sizeof low);
    std::memcpy(&high, row.Lanes.data() + 4, sizeof high);
    EXPECT_EQ(AnyOfFourLanes(low) || AnyOfFourLanes(high), expected);
}

// Comparisons leave the lanes AnyLane reads; NaN compares false in every lane.
TEST(FloatLanes, AnyLaneReadsComparisons) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Floats8 values{1, 2, 3, 4, 5, 6, 7, nan};
    EXPECT_TRUE(AnyLane(values > 6.5f));
    EXPECT_FALSE(AnyLane(values > 7.0f));
    EXPECT_TRUE(AnyLane(values != values));
    EXPECT_TRUE(AnyLane(values < 1.5f));
}

std::vector<LanesCase> LanesCases() {
    std::vector<LanesCase> cases{
        {"NoneSet", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"AllSet", {Set, Set, Set, Set, Set, Set, Set, Set}},
        {"AllButTheTopBit",
         {AllButTopBit, AllButTopBit, AllButTopBit, AllButTopBit, AllButTopBit, AllButTopBit, AllButTopBit,
          AllButTopBit}},
        {"OnlyTheTopBitOfTheLast", {0, 0, 0, 0, 0, 0, 0, TopBitOnly}},
        {"PositiveNoise", {1, 2, 0x40000000, 7, 0x12345678, 3, 0x7ffffffe, 9}},
    };
    for (std::size_t lane = 0; lane < 8; ++lane) {
        LanesCase one{"Lane" + std::to_string(lane), {}};
        one.Lanes[lane] = Set;
        cases.push_back(one);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, FloatLanesAnyLane, ::testing::ValuesIn(LanesCases()),
                         [](const auto& info) { return info.param.Name; });

TEST(FloatLanes, ReadAndWriteAnyFloatAddress) {
    std::vector<float> values(11);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(i);
    }
    // One float past an aligned start: no eight-float boundary.
    const Floats8 read = *FloatsAt(static_cast<const float*>(values.data() + 1));
    for (int lane = 0; lane < 8; ++lane) {
        EXPECT_EQ(read[lane], static_cast<float>(lane + 1));
    }
    *FloatsAt(values.data() + 3) = read * 2.0f;
    EXPECT_EQ(values[2], 2.0f);
    for (int lane = 0; lane < 8; ++lane) {
        EXPECT_EQ(values[3 + lane], 2.0f * static_cast<float>(lane + 1));
    }
}

TEST(FloatLanes, ReadAndWriteAnyDoubleAddress) {
    std::vector<double> values{0.5, 1.5, 2.5, 3.5, 4.5, 5.5};
    const Doubles4 read = *DoublesAt(static_cast<const double*>(values.data() + 1));
    *DoublesAt(values.data() + 2) = read + 10.0;
    EXPECT_EQ(values, (std::vector<double>{0.5, 1.5, 11.5, 12.5, 13.5, 14.5}));
}

} // namespace
} // namespace halvorn
