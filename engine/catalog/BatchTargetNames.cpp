/*
 * Recognises a catalogue designation in free text and gives it one spelling.
 * AsCatalogueDesignation removes the separators, tries the Catalogs entries in table order and
 * builds a candidate from word, number and optional letter. AllowsDesignationTail then goes back
 * to the text with its separators to judge what follows the number, and a refusal moves the search
 * on to the next entry.
 */
#include "catalog/BatchTargetNames.h"

#include "catalog/TargetText.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <array>
#include <regex>

namespace halvorn {
namespace {

using namespace TargetText;

// The views point at string literals, which live as long as the program. An empty Separator gives
// "M31", "-" gives "Sh2-155".
struct Catalog {
    std::string_view Prefix;    // the lower-case word as written
    std::string_view Canonical; // the spelling used
    std::string_view Separator; // between the canonical word and the number
};

// Longer words first where one starts another ("sharpless" before "sh", "mel" before "m").
constexpr std::array<Catalog, 34> Catalogs{{
    {"messier", "M", ""},        {"collinder", "Cr", " "}, {"cederblad", "Ced", " "}, {"trumpler", "Tr", " "},
    {"berkeley", "Berkeley", " "}, {"melotte", "Mel", " "}, {"palomar", "Pal", " "},   {"hickson", "HCG", " "},
    {"barnard", "Barnard", " "}, {"sharpless", "Sh2", "-"}, {"abell", "Abell", " "},   {"stock", "Stock", " "},
    {"king", "King", " "},       {"sh2", "Sh2", "-"},       {"hcg", "HCG", " "},       {"ldn", "LDN", " "},
    {"lbn", "LBN", " "},         {"pgc", "PGC", " "},       {"ugc", "UGC", " "},       {"rcw", "RCW", " "},
    {"eso", "ESO", " "},         {"ced", "Ced", " "},       {"gum", "Gum", " "},       {"ngc", "NGC", " "},
    {"vdb", "VdB", " "},         {"arp", "Arp", " "},       {"mel", "Mel", " "},       {"pal", "Pal", " "},
    {"sh", "Sh2", "-"},          {"cr", "Cr", " "},         {"tr", "Tr", " "},         {"ic", "IC", " "},
    {"m", "M", ""},              {"b", "Barnard", " "},
}};

// Compared with the whole tail after separators are gone, whereas FrameTokens is compared word by
// word with the tail as written.
constexpr std::array<std::string_view, 15> JunkTails{"cbg",      "csc",     "lpc",     "mod",     "st",
                                                     "wcs",      "session", "master",  "aligned", "norm",
                                                     "reg",      "register", "combined", "combine", "drizzle"};

constexpr std::array<std::string_view, 19> FrameTokens{"cbg",     "csc",      "lpc",      "mod",     "st",
                                                       "wcs",     "aligned",  "norm",     "reg",     "register",
                                                       "session", "master",   "combined", "combine", "light",
                                                       "flat",    "dark",     "bias",     "pane"};

constexpr std::string_view Separators = " \t-._";
constexpr std::string_view LeadingPunctuation = " -_/.,";
constexpr std::size_t LongestTail = 32;

template <std::size_t N> bool IsOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

const std::regex& PanelPattern() {
    static const std::regex pattern(R"(^pane?l?[\s_\-]*[\d_\-]+$)", std::regex::icase);
    return pattern;
}

} // namespace

// Makes "NGC 7000", "ngc-7000" and "NGC_7000" differ only in case. It also joins neighbouring
// numbers, so "M31 2" becomes "M312"; callers that need the parts split the text beforehand.
std::string BatchTargetNames::StripSeparators(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (Separators.find(c) == std::string_view::npos) {
            kept += c;
        }
    }
    return kept;
}

bool BatchTargetNames::IsJunkDesignationTail(std::string_view tail) {
    const std::string lower = Lower(tail);
    return IsAsciiDigits(lower) || IsOneOf(lower, JunkTails);
}

bool BatchTargetNames::IsFrameOrProcessingToken(std::string_view word) {
    return IsOneOf(word, FrameTokens) || IsAsciiDigits(word);
}

bool BatchTargetNames::AllowsDesignationTail(std::string_view text, std::string_view designation) {
    const std::string_view trimmed = Trim(text);
    const std::string wanted = StripSeparators(designation);
    // The comparison is case-sensitive and uses the canonical word. "Messier 31" does not start
    // with "M31" and is accepted here; the tail rules below concern text in the canonical
    // spelling.
    if (!StartsWith(StripSeparators(trimmed), wanted)) {
        return true;
    }
    // Finds the shortest piece of the original text that equals the designation once stripped, and
    // so where the tail begins: for "NGC 7000 - wide" the cut is 8 and the tail becomes "wide".
    std::size_t cut = 0;
    while (cut <= trimmed.size() && StripSeparators(trimmed.substr(0, cut)) != wanted) {
        ++cut;
    }
    std::string_view rest = Trim(trimmed.substr(std::min(cut, trimmed.size())));
    while (!rest.empty() && LeadingPunctuation.find(rest.front()) != std::string_view::npos) {
        rest.remove_prefix(1);
    }
    rest = Trim(rest);
    if (rest.empty()) {
        return true;
    }
    const std::string restText(rest);
    // Has to come before the word test, which would refuse "Pane 2" both for "pane" and for the
    // bare number.
    if (std::regex_match(restText, PanelPattern())) {
        return true;
    }
    std::string lowered = Lower(rest);
    // Turns joined words into separate ones, so that "wide_master" is refused for its "master".
    std::replace_if(lowered.begin(), lowered.end(), [](char c) { return c == '_' || c == '-' || c == '/'; }, ' ');
    const auto parts = Split(lowered, " ");
    const bool frameWord = std::any_of(parts.begin(), parts.end(),
                                       [](const std::string& part) { return IsFrameOrProcessingToken(part); });
    // One frame word or bare number is enough: "M31 dark 300" is refused, "M31 wide" is not. A
    // long tail is taken for a description rather than a name.
    if (frameWord || rest.size() > LongestTail) {
        return false;
    }
    return HasAsciiLetter(rest);
}

std::optional<std::string> BatchTargetNames::AsCatalogueDesignation(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    const std::string stripped = StripSeparators(trimmed);
    // Lowering ASCII letters keeps the length, so a prefix found in lower can be cut from
    // stripped, which still has the original case.
    const std::string lower = ToAsciiLower(stripped);
    for (const auto& catalog : Catalogs) {
        if (!StartsWith(lower, catalog.Prefix)) {
            continue;
        }
        const std::string_view rest = std::string_view(stripped).substr(catalog.Prefix.size());
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
            ++digits;
        }
        constexpr std::size_t MostDigits = 4;
        // A word such as "Mosaic" starts with "m" but has no digit next, and a number of five
        // digits is too long. Both only skip this entry, since a later, shorter prefix may still
        // fit.
        if (digits < 1 || digits > MostDigits) {
            continue;
        }
        const std::string_view tail = rest.substr(digits);
        const bool singleLetter = tail.size() == 1 && HasAsciiLetter(tail);
        // "M31_master" is refused for this entry because its tail is a processing word; a single
        // letter is instead kept as part of the designation.
        if (!tail.empty() && !singleLetter && IsJunkDesignationTail(tail)) {
            continue;
        }
        std::string_view number = rest.substr(0, digits);
        // Leading zeros go, so "M 031" and "M31" give the same name. They did count towards the
        // four digits above.
        while (!number.empty() && number.front() == '0') {
            number.remove_prefix(1);
        }
        std::string designation = std::string(catalog.Canonical) + std::string(catalog.Separator) + std::string(number);
        // A letter after the number belongs to the name and is raised: "ngc 4567a" gives "NGC
        // 4567A".
        if (singleLetter) {
            designation += AsciiUpper(tail.front());
        }
        // Judged on trimmed, not stripped, because the word boundaries in the tail exist only
        // there.
        if (AllowsDesignationTail(trimmed, designation)) {
            return designation;
        }
    }
    return std::nullopt;
}

} // namespace halvorn
