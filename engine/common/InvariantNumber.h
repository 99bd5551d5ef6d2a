#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// Numbers as header cards and stored files write them: culture-free, '.' as the decimal point, no grouping.

// Parses a whole text as a double: blanks around it, a leading sign, a decimal point and an exponent are
// allowed; anything else left over (a comma, a quote, a unit) makes it no number.
std::optional<double> ParseInvariantDouble(std::string_view text);

// Parses a whole text as a 32-bit integer, with blanks around it and a leading sign allowed.
std::optional<int> ParseInvariantInt(std::string_view text);

// The shortest text that reads back as the same double: plain notation when the decimal exponent lies
// between -5 and 15 exclusive (0.00025, 3000.5), otherwise a mantissa, "E", a sign and at least two exponent
// digits (8.333333333333333E-05, 1E+15). NaN and infinities are written "NaN", "Infinity" and "-Infinity".
std::string FormatRoundTrip(double value);

} // namespace halvorn
