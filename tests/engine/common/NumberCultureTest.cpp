/*
 * Checks how numbers become text: Format rounds a value by a pattern, and RoundTrip writes the
 * digits that bring the same double back, both with the separator, sign and symbols of a
 * NumberCulture. The tables run against the invariant culture; further checks build cultures of
 * their own to show what comes from the culture and what from the pattern. Rounding works on
 * decimal digits and not on the binary value, which many rows depend on. Patterns outside the
 * accepted forms throw.
 */
#include "common/NumberCulture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace halvorn {
namespace {

struct FormatCase {
    double Value;
    const char* Pattern;
    const char* Expected;
};

// Rounding happens twice: to 15 significant digits, then to the pattern's decimals. 1.005 is
// stored as 1.00499999999999989..., becomes 1.00500000000000 and then 1.01; rounding the stored
// value directly would give 1.00. The sign is decided after rounding.
TEST(NumberCulture, FormatsCustomPatternsInTheInvariantCulture) {
    const FormatCase cases[] = {
        {2.5, "0", "3"},                   // halves away from zero
        {3.5, "0", "4"},                   //
        {-2.5, "0", "-3"},                 //
        {0.25, "0.0", "0.3"},              //
        {0.15, "0.0", "0.2"},              // 0.1499999... taken to 15 digits first
        {2.675, "0.00", "2.68"},           // likewise, though the double lies below 2.675
        {1.005, "0.00", "1.01"},           //
        {22.4745, "0", "22"},              //
        {47.6, "0", "48"},                 //
        {3, "0.00", "3.00"},               // required decimals stay
        {3, "0.#", "3"},                   // optional ones go
        {2.34, "0.#", "2.3"},              //
        {2.96, "0.#", "3"},                // a carry drops the optional decimal
        {0.1234, "0.##", "0.12"},          //
        {0.125, "0.##", "0.13"},           //
        {9.995, "0.00", "10.00"},          // carry into a new leading digit
        {0.6, "0", "1"},                   // rounding up from below the first kept digit
        {0.004, "0.#", "0"},               //
        {-0.4, "0", "0"},                  // rounds to zero: no minus sign
        {-0.04, "0.0", "0.0"},             //
        {-1.25, "0.0", "-1.3"},            //
        {0, "0.0", "0.0"},                 //
        {1234567.891, "0.0", "1234567.9"}, // no grouping
        {1e20, "0", "100000000000000000000"},
        {123456789012345678.0, "0", "123456789012346000"}, // 15 significant digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberCulture::Invariant().Format(c.Value, c.Pattern), c.Expected) << c.Value << " " << c.Pattern;
    }
}

TEST(NumberCulture, WritesTheCulturesSeparatorSignAndSymbols) {
    const NumberCulture swedish{.DecimalSeparator = ",",
                                .NegativeSign = "\u2212",
                                .NaNSymbol = "NaN",
                                .PositiveInfinitySymbol = "\u221e",
                                .NegativeInfinitySymbol = "\u2212\u221e"};
    EXPECT_EQ(swedish.Format(-3.25, "0.00"), "\u22123,25");
    EXPECT_EQ(swedish.Format(3, "0.#"), "3");
    // Infinities and NaN have no digits to round: the symbol replaces the whole pattern, and the
    // minus of negative infinity is part of its own symbol.
    EXPECT_EQ(swedish.Format(std::numeric_limits<double>::infinity(), "0.0"), "\u221e");
    EXPECT_EQ(swedish.Format(-std::numeric_limits<double>::infinity(), "0"), "\u2212\u221e");
    EXPECT_EQ(swedish.Format(std::nan(""), "0"), "NaN");
    EXPECT_EQ(NumberCulture::Invariant().Format(std::numeric_limits<double>::infinity(), "0"), "Infinity");
}

// The decimal point moves two places in the digits before they are rounded: 0.145 becomes 14.5 and
// then 15, where rounding the double product to a whole number would give 14. The number after P
// is the count of decimals.
TEST(NumberCulture, WritesPercentagesWithoutMultiplyingErrors) {
    const FormatCase cases[] = {
        {0.45, "P0", "45 %"},      //
        {0.005, "P0", "1 %"},      // halves away from zero
        {0.015, "P0", "2 %"},      //
        {0.145, "P0", "15 %"},     // 0.145 x 100 is 14.499999999999998 as a double product
        {0.0049, "P0", "0 %"},     //
        {0, "P0", "0 %"},          // no leading zeros from the shifted point
        {1, "P0", "100 %"},        //
        {12.3456, "P0", "1235 %"}, //
        {-0.456, "P0", "-46 %"},   //
        {-0.004, "P0", "0 %"},     // rounds to zero: no minus sign
        {0.12345, "P1", "12.3 %"}, //
        {0.5, "P2", "50.00 %"},    //
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberCulture::Invariant().Format(c.Value, c.Pattern), c.Expected) << c.Value << " " << c.Pattern;
    }
    EXPECT_EQ(NumberCulture::Invariant().Format(std::nan(""), "P0"), "NaN");
}

TEST(NumberCulture, WritesPercentagesInTheCulturesForm) {
    // In PercentPattern the letter n marks where the number goes and the rest is written as it
    // stands, so the percent sign may come before or after it.
    const NumberCulture english{.PercentPattern = "n%"};
    const NumberCulture turkish{.DecimalSeparator = ",", .PercentPattern = "%n"};
    const NumberCulture french{.DecimalSeparator = ",", .NegativeSign = "\u2212", .PercentPattern = "n\u202f%"};
    EXPECT_EQ(english.Format(0.45, "P0"), "45%");
    EXPECT_EQ(turkish.Format(0.125, "P1"), "%12,5");
    EXPECT_EQ(french.Format(-0.5, "P0"), "\u221250\u202f%");
    // Without an n, the pattern follows the number.
    EXPECT_EQ(NumberCulture{.PercentPattern = " pct"}.Format(0.2, "P0"), "20 pct");
}

// Sections split by ; serve positive, negative and zero values, and the rounded value picks one:
// 0.004 to two decimals is 0.00 and takes the third. With no third section a zero takes the first,
// so -0.01 gives +0. The negative section gets no sign added, while a lone section has the
// culture's sign put before all of it, literals included.
TEST(NumberCulture, WritesSectionsAndLiterals) {
    const FormatCase cases[] = {
        {0.2, "+0.00;-0.00;0", "+0.20"},                   // the positive section
        {-0.2, "+0.00;-0.00;0", "-0.20"},                  // the negative section writes its own sign
        {0, "+0.00;-0.00;0", "0"},                         // the zero section
        {0.004, "+0.00;-0.00;0", "0"},                     // rounds to zero: the zero section
        {-0.004, "+0.00;-0.00;0", "0"},                    //
        {0.005, "+0.00;-0.00;0", "+0.01"},                 // halves away from zero
        {30, "+0\u00b0;-0\u00b0;0\u00b0", "+30\u00b0"},    // a UTF-8 literal
        {-12.5, "+0\u00b0;-0\u00b0;0\u00b0", "-13\u00b0"}, //
        {0.4, "+0\u00b0;-0\u00b0;0\u00b0", "0\u00b0"},     //
        {2.25, "+0.0;-0.0;0.0", "+2.3"},                   //
        {-0.04, "+0.0;-0.0;0.0", "0.0"},                   //
        {0.25, "+0%;-0%;0%", "+25%"},                      // "%" writes the value times 100
        {-0.1, "+0%;-0%;0%", "-10%"},                      //
        {0.004, "+0%;-0%;0%", "0%"},                       //
        {0.145, "0%", "15%"},                              // the point moved, not a product rounded
        {12.5, "+0.#;-0.#;0", "+12.5"},                    //
        {-3, "+0.#;-0.#;0", "-3"},                         //
        {-0.01, "+0.#;-0.#", "+0"},                        // two sections: a negative zero takes the first
        {-2, "+0.#;-0.#", "-2"},                           //
        {-2, "0.0 \u00d7", "-2.0 \u00d7"},                 // one section: the culture's sign before the number
        {3, "\u00d70.0", "\u00d73.0"},                     //
        {-1.5, "(0.0)", "-(1.5)"},                         //
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberCulture::Invariant().Format(c.Value, c.Pattern), c.Expected) << c.Value << " " << c.Pattern;
    }
    const NumberCulture swedish{.DecimalSeparator = ",", .NegativeSign = "\u2212"};
    // The minus here is the pattern's own hyphen, so the culture changes the separator but not the
    // sign; the lone section on the next line takes the culture's sign.
    EXPECT_EQ(swedish.Format(-0.25, "+0.00;-0.00;0"), "-0,25");
    EXPECT_EQ(swedish.Format(-0.25, "0.00 \u03c3"), "\u22120,25 \u03c3");
    EXPECT_EQ(swedish.Format(std::nan(""), "+0.00;-0.00;0"), "NaN");
}

TEST(NumberCulture, RefusesOtherPatterns) {
    // A pattern is refused whole, even where the value does not reach the bad part: 1 takes the
    // first section of "0;" and of "+0.0;-0.0;", yet their empty last sections still throw.
    for (const char* pattern : {"", "#", "0.", "0,0", "P", "P100", "Px", "p0", "0.#0", "00", "N2", "0;", ";0",
                                "0;0;0;0", "0%%", "0 'x'", "0e0", "+0.0;-0.0;", "0.0 px#"}) {
        EXPECT_THROW(NumberCulture::Invariant().Format(1, pattern), std::invalid_argument) << pattern;
    }
}

TEST(NumberCulture, WritesRoundTripNumbersInTheCulturesForm) {
    NumberCulture comma;
    comma.DecimalSeparator = ",";
    comma.NegativeSign = "\u2212";
    comma.NaNSymbol = "n. def.";
    EXPECT_EQ(comma.RoundTrip(0.3), "0,3");
    EXPECT_EQ(comma.RoundTrip(-1.25), "\u22121,25");
    EXPECT_EQ(comma.RoundTrip(2), "2");
    // The culture's minus also goes into the exponent, which is padded to two digits.
    EXPECT_EQ(comma.RoundTrip(1e-7), "1E\u221207");
    EXPECT_EQ(comma.RoundTrip(std::numeric_limits<double>::quiet_NaN()), "n. def.");
    // 0.1 + 0.2 is not the double nearest 0.3, so 17 digits are needed; the 15 that Format keeps
    // would read back as a different number.
    EXPECT_EQ(NumberCulture::Invariant().RoundTrip(0.1 + 0.2), "0.30000000000000004");
}

} // namespace
} // namespace halvorn
