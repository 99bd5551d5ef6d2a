/*
 * Converts numbers to and from text with from_chars and to_chars, which ignore the process locale.
 * Both parsers trim blanks, split off the sign, read the digits and apply the sign last.
 * Formatting takes the shortest scientific form apart into digits and an exponent and lays them
 * out again.
 */
#include "common/InvariantNumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace halvorn {

namespace {

constexpr std::string_view Blanks = " \t\r\n\v\f";

// Plain notation is used for decimal exponents in (PlainExponentLow, PlainExponentHigh).
constexpr int PlainExponentLow = -5;
constexpr int PlainExponentHigh = 15;

// A text of nothing but blanks becomes empty, which both parsers then refuse.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

// from_chars takes no leading '+'; a sign is split off here so that "+5" and "-5" both parse, and "+-5" does not.
std::pair<bool, std::string_view> SplitSign(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        const bool negative = text.front() == '-';
        text.remove_prefix(1);
        // A second sign has to be refused here, since from_chars would accept the "-" of "+-5".
        // The empty digits returned make the parsers answer nullopt.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            return {negative, {}};
        }
        return {negative, text};
    }
    return {false, text};
}

} // namespace

std::optional<double> ParseInvariantDouble(std::string_view text) {
    const auto [negative, digits] = SplitSign(TrimBlanks(text));
    if (digits.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // A decimal beyond the double range still names a number: it rounds to infinity or to zero.
        const std::string copy(digits);
        value = std::strtod(copy.c_str(), nullptr);
    } else if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    // Negating the finished value keeps the sign of zero: "-0" gives negative zero, as
    // FormatRoundTrip writes it.
    return negative ? -value : value;
}

std::optional<int> ParseInvariantInt(std::string_view text) {
    const auto [negative, digits] = SplitSign(TrimBlanks(text));
    if (digits.empty()) {
        return std::nullopt;
    }
    // Wider than int because the magnitude is read without its sign: "-2147483648" has the
    // magnitude 2147483648, which an int cannot hold. The range is checked once the sign is back.
    long long magnitude = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string FormatRoundTrip(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    if (value == 0) {
        return std::signbit(value) ? "-0" : "0";
    }
    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double, at
    // most 17, so the buffer cannot run out.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, end - buffer);
    const auto e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    // Drops sign and point and leaves the bare digits: 3000.5 is written "3.0005e+03" and gives
    // the digits "30005" with exponent 3.
    for (char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

    std::string text = negative ? "-" : "";
    if (exponent > PlainExponentLow && exponent < PlainExponentHigh) {
        // 0.00025 has the digits "25" and exponent -4, so three zeros go between "0." and the
        // digits.
        if (exponent < 0) {
            text += "0.";
            text.append(static_cast<size_t>(-exponent - 1), '0');
            text += digits;
        } else if (static_cast<int>(digits.size()) <= exponent + 1) {
            text += digits;
            text.append(static_cast<size_t>(exponent + 1 - static_cast<int>(digits.size())), '0');
        } else {
            // The point falls inside the digits, after exponent + 1 of them: "30005" with exponent
            // 3 splits into "3000" and "5".
            text += digits.substr(0, exponent + 1);
            text += '.';
            text += digits.substr(exponent + 1);
        }
        return text;
    }
    text += digits.substr(0, 1);
    if (digits.size() > 1) {
        text += '.';
        text += digits.substr(1);
    }
    const int magnitude = exponent < 0 ? -exponent : exponent;
    text += exponent < 0 ? "E-" : "E+";
    // Pads the exponent to two digits: 0.00005 becomes "5E-05", while 1E+15 needs no padding.
    if (magnitude < 10) {
        text += '0';
    }
    text += std::to_string(magnitude);
    return text;
}

} // namespace halvorn
