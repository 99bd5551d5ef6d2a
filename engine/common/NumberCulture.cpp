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
constexpr char PercentSign = '%';
// Positive, negative and zero.
constexpr std::size_t MaxSections = 3;

struct Pattern {
    int Required = 0;     // decimals always written
    int Optional = 0;     // further decimals written only when not zero
    bool Percent = false; // the value is written as a percentage
    // Literal characters written before and after the number ("+", "°", " px"); a "%" among them also makes the
    // value a percentage.
    std::string Prefix{};
    std::string Suffix{};
    // The standard "Pn" form: the culture's PercentPattern places the number.
    bool CulturePercent = false;
};

[[noreturn]] void Refuse(std::string_view pattern) {
    throw std::invalid_argument(fmt::format("Unsupported number pattern \"{}\"", pattern));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Letters, digits, quotes, escapes and the placeholders have meanings of their own in such patterns elsewhere
// (exponents, grouping, quoted text), so they are refused rather than read as something else; signs, blanks and
// symbols (bytes of UTF-8 characters included) are written as they are.
bool IsLiteral(char c) {
    return !IsAsciiLetter(c) && !IsDigit(c) && c != '#' && c != '.' && c != ',' && c != ';' && c != '\\' && c != '"' &&
           c != '\'';
}

// "P" followed by one or two digits: the number of decimals of the percentage.
Pattern ParsePercentPattern(std::string_view pattern) {
    const std::string_view digits = pattern.substr(1);
    if (digits.empty() || digits.size() > PercentDigitsMax || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
        Refuse(pattern);
    }
    Pattern parsed{.Percent = true, .CulturePercent = true};
    for (const char digit : digits) {
        parsed.Required = parsed.Required * 10 + (digit - '0');
    }
    return parsed;
}

// One section: literals, "0", optionally "." with required "0"s then optional "#"s, literals.
Pattern ParseSection(std::string_view section, std::string_view pattern) {
    Pattern parsed;
    std::size_t i = 0;
    for (; i < section.size() && IsLiteral(section[i]); ++i) {
        parsed.Prefix += section[i];
    }
    if (i == section.size() || section[i] != '0') {
        Refuse(pattern);
    }
    ++i;
    if (i < section.size() && section[i] == '.') {
        ++i;
        const std::size_t decimalsFrom = i;
        for (; i < section.size() && section[i] == '0'; ++i) {
            ++parsed.Required;
        }
        for (; i < section.size() && section[i] == '#'; ++i) {
            ++parsed.Optional;
        }
        if (i == decimalsFrom) {
            Refuse(pattern);
        }
    }
    for (; i < section.size(); ++i) {
        if (!IsLiteral(section[i])) {
            Refuse(pattern);
        }
        parsed.Suffix += section[i];
    }
    const auto percents = std::count(parsed.Prefix.begin(), parsed.Prefix.end(), PercentSign) +
                          std::count(parsed.Suffix.begin(), parsed.Suffix.end(), PercentSign);
    if (percents > 1) {
        Refuse(pattern);
    }
    parsed.Percent = percents == 1;
    return parsed;
}

// The sections of a pattern: one, or positive;negative, or positive;negative;zero.
std::vector<Pattern> ParsePattern(std::string_view pattern) {
    if (!pattern.empty() && pattern.front() == 'P') {
        return {ParsePercentPattern(pattern)};
    }
    std::vector<Pattern> sections;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = pattern.find(';', from);
        sections.push_back(
            ParseSection(pattern.substr(from, end == std::string_view::npos ? end : end - from), pattern));
        if (end == std::string_view::npos) {
            break;
        }
        from = end + 1;
    }
    if (sections.size() > MaxSections) {
        Refuse(pattern);
    }
    return sections;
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

// The magnitude written with a section's decimals (no sign, no literals), and whether it rounded to zero.
struct Written {
    std::string Text;
    bool Zero = true;
};

Written WriteMagnitude(double magnitude, const Pattern& section, const std::string& separator) {
    Digits digits = SignificantDigitsOf(magnitude);
    if (section.Percent) {
        // Moving the point keeps the decimal digits exact, where multiplying by 100 could round them.
        digits.Point += PercentShift;
    }
    RoundTo(digits, section.Required + section.Optional);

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
    for (int i = 0; i < section.Required + section.Optional; ++i) {
        fraction += static_cast<char>('0' + DigitAt(digits, static_cast<long>(digits.Point) + i));
    }
    while (fraction.size() > static_cast<std::size_t>(section.Required) && fraction.back() == '0') {
        fraction.pop_back();
    }
    Written written{.Text = fraction.empty() ? whole : whole + separator + fraction};
    for (const int digit : digits.Values) {
        written.Zero = written.Zero && digit == 0;
    }
    return written;
}

} // namespace

const NumberCulture& NumberCulture::Invariant() {
    static const NumberCulture invariant;
    return invariant;
}

std::string NumberCulture::Format(double value, std::string_view pattern) const {
    const std::vector<Pattern> sections = ParsePattern(pattern);
    if (std::isnan(value)) {
        return NaNSymbol;
    }
    if (std::isinf(value)) {
        return value > 0 ? PositiveInfinitySymbol : NegativeInfinitySymbol;
    }
    // A negative value takes the second section, when there is one, which writes its own sign.
    const bool ownSign = sections.size() > 1 && value < 0;
    const Pattern* section = ownSign ? &sections[1] : &sections[0];
    Written written = WriteMagnitude(std::abs(value), *section, DecimalSeparator);
    bool negative = value < 0 && !ownSign && !written.Zero;
    if (written.Zero && sections.size() == MaxSections) {
        section = &sections[2];
        written = WriteMagnitude(0, *section, DecimalSeparator);
    } else if (written.Zero && ownSign) {
        // Two sections: a negative value that rounds to zero is written as a zero of the first.
        section = &sections[0];
        written = WriteMagnitude(0, *section, DecimalSeparator);
    }
    if (!section->CulturePercent) {
        // The sign comes first, before any literal, as such patterns have always written it.
        return (negative ? NegativeSign : std::string()) + section->Prefix + written.Text + section->Suffix;
    }
    const std::string text = negative ? NegativeSign + written.Text : written.Text;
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
