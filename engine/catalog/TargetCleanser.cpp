/*
 * Brings a typed name to one spelling in stages, where the first match decides: blanks are
 * collapsed, the whole name is looked up in a fixed alias table, then two catalogue patterns are
 * tried. A name that fits none of them comes back with its blanks collapsed and its letter case
 * kept. The lookup has to precede the patterns, which would leave "NGC 1976" as it is instead of
 * giving "M42".
 */
#include "catalog/TargetCleanser.h"

#include "catalog/TargetText.h"
#include "common/AsciiCase.h"

#include <array>
#include <regex>

namespace halvorn {
namespace {

struct Alias {
    std::string_view Key; // upper-case, blanks collapsed
    std::string_view Target;
};

constexpr std::array<Alias, 24> Aliases{{
    {"M 042", "M42"},  {"M 42", "M42"},   {"M42", "M42"},    {"NGC 1976", "M42"}, {"NGC1976", "M42"},
    {"M 031", "M31"},  {"M 31", "M31"},   {"M31", "M31"},    {"NGC 224", "M31"},  {"NGC224", "M31"},
    {"M 045", "M45"},  {"M 45", "M45"},   {"M45", "M45"},    {"M 051", "M51"},    {"M 51", "M51"},
    {"M51", "M51"},    {"NGC 5194", "M51"}, {"NGC5194", "M51"}, {"M 101", "M101"}, {"M101", "M101"},
    {"NGC 5457", "M101"}, {"M 008", "M8"}, {"M 8", "M8"},    {"M8", "M8"},
}};

} // namespace

std::string TargetCleanser::Canonical(std::string_view name) {
    const auto parts = TargetText::Split(name, " \t");
    if (parts.empty()) {
        return {};
    }
    std::string collapsed = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        collapsed += ' ' + parts[i];
    }
    const std::string upper = ToAsciiUpper(collapsed);
    for (const auto& alias : Aliases) {
        if (alias.Key == upper) {
            return std::string(alias.Target);
        }
    }
    // The number group needs at least one digit, so "0*" gives one back when all are zeros: "M
    // 000" becomes "M0". Requiring two letters here leaves "M 33" to the second pattern, which
    // writes no blank.
    static const std::regex lettersAndNumber(R"(^([A-Za-z]{2,})\s*0*(\d+)$)");
    static const std::regex messier(R"(^[Mm]\s*0*(\d+)$)");
    std::smatch match;
    if (std::regex_match(collapsed, match, lettersAndNumber)) {
        return ToAsciiUpper(match[1].str()) + ' ' + match[2].str();
    }
    if (std::regex_match(collapsed, match, messier)) {
        return "M" + match[1].str();
    }
    return collapsed;
}

} // namespace halvorn
