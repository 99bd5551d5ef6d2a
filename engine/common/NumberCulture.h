#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// How numbers are written in texts people read (grading findings): the user's decimal separator, minus sign, the
// form of a percentage and the words for values that are not numbers. The program fills one from the user's
// locale; the engine never looks the locale up itself, and tests use Invariant().
struct NumberCulture {
    std::string DecimalSeparator = ".";
    std::string NegativeSign = "-";
    std::string NaNSymbol = "NaN";
    std::string PositiveInfinitySymbol = "Infinity";
    std::string NegativeInfinitySymbol = "-Infinity";
    // How a percentage is written: the first "n" stands for the number (with its sign), everything else is written
    // as it is ("n %", "n%", "%n", "% n", with the culture's own spaces); a pattern without an "n" follows the
    // number.
    std::string PercentPattern = "n %";

    // The culture-free form: "." and "-", no grouping.
    static const NumberCulture& Invariant();

    // Writes a value with a custom numeric pattern of the form "0", "0.0", "0.00", "0.#", "0.##" (a "0" before an
    // optional separator, then required decimals "0" and optional ones "#"). The value is first taken to 15
    // significant digits and then rounded to the pattern's decimals with halves away from zero, so 0.15 with
    // "0.0" is "0.2" and 2.5 with "0" is "3". Optional decimals that end in zeros are dropped; a value that
    // rounds to zero has no minus sign; there is no digit grouping.
    //
    // Literal characters around the number are written as they are ("0.0 σ", "+0°"); ASCII letters, digits,
    // quotes, backslashes, "#", "." and "," are refused there. A "%" among them writes the value times 100
    // ("0%": 0.25 is "25%"). Up to three sections joined by ";" serve positive values, negative values and values
    // that round to zero: "+0.00;-0.00;0" writes 0.2 as "+0.20", -0.2 as "-0.20" and 0.001 as "0". The negative
    // section writes its own sign (the culture's sign is not added); with two sections a negative value that
    // rounds to zero is written by the first. A single section writes the culture's sign before its literals.
    //
    // The percent patterns "P0", "P1", ... write the value times 100 with that many decimals, rounded the same
    // way, in the culture's PercentPattern: 0.45 with "P0" is "45 %" and 0.005 is "1 %" in the invariant culture.
    // Not a number and the infinities are written as their symbols alone.
    //
    // Throws std::invalid_argument for any other pattern.
    std::string Format(double value, std::string_view pattern) const;

    // The shortest text that reads back as the same double (FormatRoundTrip's digits), with this culture's decimal
    // separator, minus sign and symbols: the form of numbers in settings records' text forms.
    std::string RoundTrip(double value) const;

    bool operator==(const NumberCulture&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
