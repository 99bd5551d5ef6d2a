/*
 * Turns a written target name into spellings worth looking up. Variants takes the raw name, cuts
 * it at the first panel word, and from that cut form derives one spelling without a type word and
 * one with " nebula" added. Respelled works apart from this on a name that is already normalised,
 * replacing a catalogue prefix. The functions keep no state, and the helpers pass positions and
 * views into the caller's text until a result is copied out.
 */
#include "catalog/TargetName.h"

#include "catalog/CatalogText.h"
#include "common/AsciiCase.h"

#include <array>
#include <utility>

namespace halvorn {

namespace {

// A word character of a regular expression's \b: letters, digits and "_"; every byte of a multi-byte UTF-8
// character counts as part of a word, as the letters of other scripts do.
bool IsWordChar(char c) {
    // Plain char may be signed, and then a byte of a multi-byte character would be negative and
    // fail the comparison with 0x80.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || CatalogText::IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool StartsWithIgnoringCase(std::string_view text, size_t at, std::string_view word) {
    // Needs at <= text.size(): the subtraction is unsigned and would wrap to a huge length beyond
    // that, and substr would throw.
    return text.size() - at >= word.size() && EqualsIgnoringCase(text.substr(at, word.size()), word);
}

size_t DigitsFrom(std::string_view text, size_t at) {
    while (at < text.size() && CatalogText::IsDigit(text[at])) {
        ++at;
    }
    // Returns `at` unchanged when no digit stands there; callers compare the two to demand at
    // least one digit.
    return at;
}

// Where a panel word starting at `at` ends, or none when none starts there.
std::optional<size_t> PanelWordEnd(std::string_view text, size_t at) {
    // The end of the text closes a word too. "panel 2" therefore holds a panel word at its start,
    // while "panels" does not.
    const auto endsWord = [&](size_t end) { return end == text.size() || !IsWordChar(text[end]); };
    for (const std::string_view word : {"panel", "pnl"}) {
        if (StartsWithIgnoringCase(text, at, word) && endsWord(at + word.size())) {
            return at + word.size();
        }
    }
    if (StartsWithIgnoringCase(text, at, "v")) {
        const size_t end = DigitsFrom(text, at + 1);
        // At least one digit must follow: "v2" gives end 2 and passes, a lone "v" gives end 1 and
        // fails.
        if (end > at + 1 && endsWord(end)) {
            return end;
        }
    }
    for (const std::string_view word : {"mosaic", "part"}) {
        if (StartsWithIgnoringCase(text, at, word) && endsWord(at + word.size())) {
            return at + word.size();
        }
    }
    // For "2x3" at position 0, across is 1 and end is 3; both numbers must have a digit, so "2x"
    // is no panel word.
    const size_t across = DigitsFrom(text, at);
    if (across > at && StartsWithIgnoringCase(text, across, "x")) {
        const size_t end = DigitsFrom(text, across + 1);
        if (end > across + 1 && endsWord(end)) {
            return end;
        }
    }
    return std::nullopt;
}

std::string_view TrimPanelPunctuation(std::string_view text) {
    const auto isTrimmed = [](char c) { return c == ' ' || c == '_' || c == '-'; };
    while (!text.empty() && isTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The text without a closing type word and the white space before it; the text itself when it has none.
std::string WithoutTypeWord(std::string_view text) {
    for (const std::string_view word : {"nebula", "galaxy", "cluster"}) {
        if (text.size() >= word.size() && EqualsIgnoringCase(text.substr(text.size() - word.size()), word)) {
            // One type word goes at most: "galaxy cluster" becomes "galaxy". A text that is
            // nothing but the word becomes empty, which Variants drops.
            std::string_view rest = text.substr(0, text.size() - word.size());
            while (!rest.empty() && CatalogText::IsSpace(rest.back())) {
                rest.remove_suffix(1);
            }
            return std::string(rest);
        }
    }
    return std::string(text);
}

} // namespace

std::string TargetName::WithoutPanelWords(std::string_view name) {
    for (size_t at = 0; at < name.size(); ++at) {
        // A match may only start where a word starts, so "subpanel" stays whole. "M31 Panel 2" is
        // cut at position 4, and the blank left behind is trimmed below.
        if (at > 0 && IsWordChar(name[at - 1])) {
            continue;
        }
        if (PanelWordEnd(name, at)) {
            name = name.substr(0, at);
            break;
        }
    }
    return std::string(TrimPanelPunctuation(name));
}

std::vector<std::string> TargetName::Variants(std::string_view name) {
    const std::string stripped = WithoutPanelWords(name);
    std::vector<std::string> variants;
    // Repeats are kept: "M31" yields "M31" three times, then "M31 nebula".
    for (std::string variant : {std::string(name), stripped, WithoutTypeWord(stripped), stripped + " nebula"}) {
        if (!variant.empty()) {
            variants.push_back(std::move(variant));
        }
    }
    return variants;
}

std::optional<std::string> TargetName::Respelled(std::string_view normalised) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> Spellings{{
        {"sharpless", "sh2"},
        {"collinder", "cr"},
        {"melotte", "mel"},
        {"trumpler", "tr"},
    }};
    for (const auto& [written, catalogued] : Spellings) {
        // The comparison minds case, so the name must already be lower-case; "melotte15" becomes
        // "mel15".
        if (normalised.starts_with(written)) {
            return std::string(catalogued) + std::string(normalised.substr(written.size()));
        }
    }
    // The size test guards the look at the second character. "b33" becomes "barnard33", while
    // "barnard33" has a letter after its "b" and stays as it is.
    if (normalised.size() > 1 && normalised[0] == 'b' && CatalogText::IsDigit(normalised[1])) {
        return "barnard" + std::string(normalised.substr(1));
    }
    return std::nullopt;
}

} // namespace halvorn
