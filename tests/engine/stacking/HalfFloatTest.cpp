/*
 * Checks the conversion between 32-bit floats and 16-bit half-precision patterns in both
 * directions. A table pins how chosen values round, and a sweep over all 65536 patterns shows that
 * writing undoes reading. A few fixed patterns anchor the reading direction, since two matching
 * mistakes could cancel out in the sweep.
 */
#include "stacking/buildup/HalfFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace halvorn {
namespace {

struct HalfCase {
    const char* Name;
    float Value;
    std::uint16_t Bits;
};

class HalfFloatEncoding : public ::testing::TestWithParam<HalfCase> {};

TEST_P(HalfFloatEncoding, RoundsToTheNearestHalfTiesToEven) {
    EXPECT_EQ(HalfFloat::FromFloat(GetParam().Value), GetParam().Bits);
}

constexpr float Infinity = std::numeric_limits<float>::infinity();

// Halves near the top lie 32 apart, so 65520 is halfway between 65504 and 65536; 0x7BFF is odd, so
// the tie goes up to infinity. Below 2^-14 the step is 2^-24: 3 * 2^-25 is 1.5 steps and goes to
// the even 2.
INSTANTIATE_TEST_SUITE_P(
    Values, HalfFloatEncoding,
    ::testing::Values(HalfCase{"Zero", 0.0f, 0x0000}, HalfCase{"NegativeZero", -0.0f, 0x8000},
                      HalfCase{"One", 1.0f, 0x3C00}, HalfCase{"MinusTwo", -2.0f, 0xC000},
                      HalfCase{"Quarter", 0.25f, 0x3400}, HalfCase{"Largest", 65504.0f, 0x7BFF},
                      HalfCase{"BelowOverflowTie", 65519.0f, 0x7BFF}, HalfCase{"OverflowTie", 65520.0f, 0x7C00},
                      HalfCase{"Infinity", Infinity, 0x7C00}, HalfCase{"MinusInfinity", -Infinity, 0xFC00},
                      HalfCase{"TieDown", 1.0f + 1.0f / 2048, 0x3C00}, // halfway to 0x3C01: stays even
                      HalfCase{"TieUp", 1.0f + 3.0f / 2048, 0x3C02},   // halfway between 0x3C01 and 0x3C02
                      HalfCase{"AboveTie", 1.0f + 1.0f / 2048 + 1.0f / 65536, 0x3C01},
                      HalfCase{"SmallestNormal", std::ldexp(1.0f, -14), 0x0400},
                      HalfCase{"SmallestSubnormal", std::ldexp(1.0f, -24), 0x0001},
                      HalfCase{"HalfOfSmallestSubnormal", std::ldexp(1.0f, -25), 0x0000}, // a tie, to even zero
                      HalfCase{"AboveHalfOfSmallest", 2.99e-08f, 0x0001},
                      HalfCase{"SubnormalTieUp", std::ldexp(3.0f, -25), 0x0002},
                      HalfCase{"LargestSubnormalRoundsUp", 6.102e-05f, 0x0400}, HalfCase{"Tiny", 1e-30f, 0x0000}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(HalfFloat, EveryHalfReadsBackToItself) {
    // The counter is wider than the pattern: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        const auto half = static_cast<std::uint16_t>(bits);
        const float value = HalfFloat::ToFloat(half);
        // Many patterns are NaN and NaN equals nothing, so only staying NaN is required, not the
        // same bits.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(HalfFloat::ToFloat(HalfFloat::FromFloat(value)))) << bits;
            continue;
        }
        // Comparing patterns instead of floats tells 0x8000 from 0x0000, which are equal as
        // floats.
        ASSERT_EQ(HalfFloat::FromFloat(value), half) << bits;
    }
}

TEST(HalfFloat, ReadsTheKnownValues) {
    EXPECT_EQ(HalfFloat::ToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfFloat::ToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfFloat::ToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfFloat::ToFloat(0x83FF), -std::ldexp(1023.0f, -24));
    EXPECT_EQ(HalfFloat::ToFloat(0xFC00), -Infinity);
    EXPECT_TRUE(std::isnan(HalfFloat::ToFloat(0x7E00)));
    EXPECT_TRUE(std::isnan(HalfFloat::ToFloat(HalfFloat::FromFloat(std::numeric_limits<float>::quiet_NaN()))));
}

} // namespace
} // namespace halvorn
