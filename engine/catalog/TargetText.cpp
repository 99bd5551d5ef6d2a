/*
 * Lower-cases, trims, splits and tests UTF-8 text for the target-name code. Lower decodes whole
 * code points, while the other functions work byte by byte and look for ASCII or for exact byte
 * sequences. Nothing here depends on the locale or keeps state between calls.
 */
#include "catalog/TargetText.h"

#include "catalog/CodePoints.h"

#include <algorithm>

namespace halvorn::TargetText {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";
constexpr char32_t ByteOrderMark = 0xFEFF;
// Unicode's one unconditional lower case of more than one code point: "İ" becomes "i" and a combining dot above.
constexpr char32_t CapitalIWithDotAbove = 0x130;
constexpr std::string_view SmallIWithDotAbove = "i\xCC\x87";

bool IsBlank(char c) {
    // Bytes of multi-byte characters never match, so trimming cannot cut into one.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::string Lower(std::string_view text) {
    std::string lower;
    // Only a first guess: the result can outgrow it, as one invalid byte turns into the three
    // bytes of the replacement character.
    lower.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        // The loop does not move `at` itself; it relies on Next to advance it, also when no code
        // point comes back.
        const auto code = CodePoints::Next(text, at);
        if (!code) {
            lower += ReplacementCharacter;
        } else if (*code == ByteOrderMark && start == 0) {
            continue; // a mark of the encoding, no part of the name
        } else if (*code == CapitalIWithDotAbove) {
            lower += SmallIWithDotAbove;
        } else {
            CodePoints::AppendUtf8(lower, CodePoints::Lower(*code));
        }
    }
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    // The result points into the caller's text and must not outlive it.
    return text;
}

std::vector<std::string> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text) {
        // Separators are matched as single bytes, so they should be ASCII. Splitting "M  42" at a
        // blank gives "M" and "42".
        if (separators.find(c) != std::string_view::npos) {
            if (!current.empty()) {
                parts.push_back(std::move(current));
                // A moved-from string has no specified content, so it is cleared before the next
                // part is gathered.
                current.clear();
            }
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        parts.push_back(std::move(current));
    }
    return parts;
}

bool IsAsciiDigits(std::string_view text) {
    // The empty text is ruled out first, because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasAsciiLetter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace halvorn::TargetText
