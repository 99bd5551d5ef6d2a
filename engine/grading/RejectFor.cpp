/*
 * Turns a comma-separated list of problem names into one combined IssueClass value. ParseRejectFor
 * cuts the text at each comma, trims and lowercases the piece, looks it up in the name table and
 * joins its value to those found so far.
 */
#include "grading/RejectFor.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace halvorn {

namespace {

// LowAltitude is not here: it only names the kind of a low-altitude rejection and is never chosen.
constexpr std::array<std::pair<std::string_view, IssueClass>, 6> Names = {{
    {"all", IssueClass::All},
    {"none", IssueClass::None},
    {"roundness", IssueClass::Roundness},
    {"soft", IssueClass::Soft},
    {"clouds", IssueClass::Clouds},
    {"brightsky", IssueClass::BrightSky},
}};

// Strips spaces and tabs only. A text of nothing but blanks gives an empty view, which matches no
// name.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Maps only A to Z, so the result does not depend on the locale.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

} // namespace

IssueClass ParseRejectFor(std::string_view text) {
    IssueClass kinds = IssueClass::None;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view name =
            Trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        const std::string lower = Lower(name);
        const auto found =
            std::find_if(Names.begin(), Names.end(), [&](const auto& entry) { return entry.first == lower; });
        // An empty piece is an unknown name too: "soft," finds "soft" first and then throws for
        // the empty text after the comma. The message quotes the name in the user's own letter
        // case.
        if (found == Names.end()) {
            throw std::invalid_argument(fmt::format(
                "Unknown kind of problem to reject frames for: \"{}\" (use Roundness, Soft, Clouds, BrightSky, All "
                "or None, several joined by commas)",
                name));
        }
        kinds = kinds | found->second;
        if (comma == std::string_view::npos) {
            return kinds;
        }
        start = comma + 1;
    }
}

} // namespace halvorn
