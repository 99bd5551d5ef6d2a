#include "common/NumberCulture.h"

#include "common/InvariantNumber.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace halvorn {

namespace {

// Numbers are written from this many significant digits, as the program's texts always have been.
constexpr int SignificantDigits = 15;
constexpr int FirstRoundedUp = 5;

// Percent patterns carry at most this many decimals ("P0" to "P99").
constexpr std::size_t PercentDigitsMax = 2;
// A percentage is the value times 10^2: its decimal point moves two places.
constexpr int PercentShift = 2;
constexpr std::string_view NumberPlaceholder = "n";

struct Pattern {
    int Required = 0;     // decimals always written
    int Optional = 0;     // further decimals written only when not zero
    bool Percent = false; // the value is written as a percentage
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "P" followed by one or two digits: the number of decimals of the percentage.
Pattern ParsePercentPattern(std::string_view pattern) {
    const std::string_view digits = pattern.substr(1);
    if (digits.empty() || digits.size() > PercentDigitsMax || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
        throw std::invalid_argument(fmt::format("Unsupported number pattern \"{}\"", pattern));
    }
    Pattern parsed{.Percent = true};
    for (const char digit : digits) {
        parsed.Required = parsed.Required * 10 + (digit - '0');
    }
    return parsed;
}

Pattern ParsePattern(std::string_view pattern) {
    if (!pattern.empty() && pattern.front() == 'P') {
        return ParsePercentPattern(pattern);
    }
    Pattern parsed;
    if (pattern.empty() || pattern.front() != '0') {
        throw std::invalid_argument(fmt::format("Unsupported number pattern \"{}\"", pattern));
    }
    if (pattern.size() == 1) {
        return parsed;
    }
    if (pattern[1] != '.' || pattern.size() == 2) {
        throw std::invalid_argument(fmt::format("Unsupported number pattern \"{}\"", pattern));
    }
    std::size_t i = 2;
    for (; i < pattern.size() && pattern[i] == '0'; ++i) {
        ++parsed.Required;
    }
    for (; i < pattern.size() && pattern[i] == '#'; ++i) {
        ++parsed.Optional;
    }
    if (i != pattern.size()) {
        throw std::invalid_argument(fmt::format("Unsupported number pattern \"{}\"", pattern));
    }
    return parsed;
}

// The decimal digits of a finite, non-negative value and where its decimal point falls: the value is
// 0.d0 d1 d2 ... x 10^point.
struct Digits {
    std::vector<int> Values;
    int Point = 0;
};

Digits SignificantDigitsOf(double magnitude) {
    // "d.dddddddddddddde+XX": the correctly rounded 15-digit form.
    const std::string text = fmt::format("{:.{}e}", magnitude, SignificantDigits - 1);
    Digits digits;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] != '.') {
            digits.Values.push_back(text[i] - '0');
        }
    }
    digits.Point = std::stoi(text.substr(i + 1)) + 1;
    return digits;
}

// Keeps `decimals` digits after the point, rounding the first dropped digit half away from zero.
void RoundTo(Digits& digits, int decimals) {
    const long keep = static_cast<long>(digits.Point) + decimals;
    if (keep >= static_cast<long>(digits.Values.size())) {
        return;
    }
    if (keep < 0) {
        digits.Values.clear();
        return;
    }
    const bool up = digits.Values[static_cast<std::size_t>(keep)] >= FirstRoundedUp;
    digits.Values.resize(static_cast<std::size_t>(keep));
    if (!up) {
        return;
    }
    for (auto digit = digits.Values.rbegin(); digit != digits.Values.rend(); ++digit) {
        if (*digit < 9) {
            ++*digit;
            return;
        }
        *digit = 0;
    }
    // Every kept digit carried over (or none was kept): one more leading digit.
    digits.Values.insert(digits.Values.begin(), 1);
    ++digits.Point;
}

int DigitAt(const Digits& digits, long index) {
    return index >= 0 && index < static_cast<long>(digits.Values.size())
               ? digits.Values[static_cast<std::size_t>(index)]
               : 0;
}

} // namespace

const NumberCulture& NumberCulture::Invariant() {
    static const NumberCulture invariant;
    return invariant;
}

std::string NumberCulture::Format(double value, std::string_view pattern) const {
    const Pattern parsed = ParsePattern(pattern);
    if (std::isnan(value)) {
        return NaNSymbol;
    }
    if (std::isinf(value)) {
        return value > 0 ? PositiveInfinitySymbol : NegativeInfinitySymbol;
    }
    Digits digits = SignificantDigitsOf(std::abs(value));
    if (parsed.Percent) {
        // Moving the point keeps the decimal digits exact, where multiplying by 100 could round them.
        digits.Point += PercentShift;
    }
    RoundTo(digits, parsed.Required + parsed.Optional);

    std::string whole;
    for (long i = 0; i < digits.Point; ++i) {
        whole += static_cast<char>('0' + DigitAt(digits, i));
    }
    // Zero's single digit moved by a percent shift leaves leading zeros: one stays.
    while (whole.size() > 1 && whole.front() == '0') {
        whole.erase(0, 1);
    }
    if (whole.empty()) {
        whole.push_back('0');
    }
    std::string fraction;
    for (int i = 0; i < parsed.Required + parsed.Optional; ++i) {
        fraction += static_cast<char>('0' + DigitAt(digits, static_cast<long>(digits.Point) + i));
    }
    while (fraction.size() > static_cast<std::size_t>(parsed.Required) && fraction.back() == '0') {
        fraction.pop_back();
    }

    bool zero = true;
    for (const int digit : digits.Values) {
        zero = zero && digit == 0;
    }
    std::string text = value < 0 && !zero ? NegativeSign + whole : whole;
    if (!fraction.empty()) {
        text += DecimalSeparator + fraction;
    }
    if (!parsed.Percent) {
        return text;
    }
    std::string percent = PercentPattern;
    const std::size_t placeholder = percent.find(NumberPlaceholder);
    if (placeholder == std::string::npos) {
        return text + percent;
    }
    return percent.replace(placeholder, NumberPlaceholder.size(), text);
}

std::string NumberCulture::RoundTrip(double value) const {
    if (std::isnan(value)) {
        return NaNSymbol;
    }
    if (std::isinf(value)) {
        return value > 0 ? PositiveInfinitySymbol : NegativeInfinitySymbol;
    }
    std::string text;
    for (const char c : FormatRoundTrip(value)) {
        if (c == '.') {
            text += DecimalSeparator;
        } else if (c == '-') {
            text += NegativeSign;
        } else {
            text += c;
        }
    }
    return text;
}

std::string NumberCulture::ToString() const {
    return fmt::format("NumberCulture {{ DecimalSeparator = \"{}\", NegativeSign = \"{}\", NaNSymbol = \"{}\", "
                       "PositiveInfinitySymbol = \"{}\", NegativeInfinitySymbol = \"{}\", PercentPattern = \"{}\" }}",
                       DecimalSeparator, NegativeSign, NaNSymbol, PositiveInfinitySymbol, NegativeInfinitySymbol,
                       PercentPattern);
}

} // namespace halvorn
