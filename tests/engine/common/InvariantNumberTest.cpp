/*
 * Checks that numbers are read and written the same way whatever the locale, and that a double
 * survives the way to text and back.
 */
#include "common/InvariantNumber.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace halvorn {
namespace {

// An Expected of nullopt means that the text must be refused.
struct ParseCase {
    const char* Text;
    std::optional<double> Expected;
};

TEST(InvariantNumber, ParsesCultureFreeNumbersOnly) {
    const ParseCase cases[] = {
        {"30.0", 30.0},        {"  1.5E3  ", 1500.0}, {"+5", 5.0},      {"-0.25", -0.25}, {".5", 0.5},
        {"1.", 1.0},           {"1e-3", 0.001},       {"1,5", std::nullopt}, {"1 000", std::nullopt},
        {"'5'", std::nullopt}, {"", std::nullopt},    {"   ", std::nullopt}, {"+-5", std::nullopt},
        {"0x10", std::nullopt}, {"5 s", std::nullopt}, {"1e999", std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        // Blanks around a number are accepted, but blanks inside it, a comma or a unit after it
        // are not. A number too large for a double, 1e999, reads as infinity and is not refused.
        EXPECT_EQ(ParseInvariantDouble(c.Text), c.Expected) << '"' << c.Text << '"';
    }
}

TEST(InvariantNumber, ParsesIntegersWithinRange) {
    EXPECT_EQ(ParseInvariantInt(" 42 "), 42);
    // The range is that of 32 bits: this is the lowest value taken, and 2147483648 is one above
    // the highest.
    EXPECT_EQ(ParseInvariantInt("-2147483648"), -2147483648LL);
    EXPECT_EQ(ParseInvariantInt("2147483648"), std::nullopt);
    EXPECT_EQ(ParseInvariantInt("4.0"), std::nullopt);
    EXPECT_EQ(ParseInvariantInt("abc"), std::nullopt);
}

TEST(InvariantNumber, FormatsShortestRoundTripText) {
    const std::pair<double, const char*> cases[] = {
        {0.00025, "0.00025"},
        {-1.4544410433286078e-6 * 57.29577951308232, "-8.333333333333333E-05"},
        {1e15, "1E+15"},
        {1e14, "100000000000000"},
        {3000.5, "3000.5"},
        {0.1, "0.1"},
        {123456.789, "123456.789"},
        {1.5e-300, "1.5E-300"},
        {0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& [value, text] : cases) {
        // Plain digits reach up to 1e14 and down at least to 0.00025; 1e15 and 8.3e-05 get an
        // exponent with a sign and two digits or more.
        EXPECT_EQ(FormatRoundTrip(value), text);
    }
}

TEST(InvariantNumber, FormattedTextReadsBackAsTheSameDouble) {
    // 4.9e-324 is the smallest double above zero.
    for (double value : {1.0 / 3.0, 2.0 / 3.0 * 1e-7, 6.02214076e23, -9.869604401089358, 4.9e-324}) {
        EXPECT_EQ(ParseInvariantDouble(FormatRoundTrip(value)), value);
    }
}

} // namespace
} // namespace halvorn
