/*
 * Finds header values under alternative keywords and brings them into a common form. Text and
 * Number try the keywords in the order given, so callers must put the preferred one first. Int32
 * and Trimmed tidy values that are already at hand.
 */
#include "stores/MasterHeader.h"

#include "common/InvariantNumber.h"

#include <cmath>
#include <limits>

namespace halvorn::app {

namespace {

constexpr std::string_view Blanks = " \t\r\n\v\f";

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    // A character that is not blank exists here, so the second search cannot fail. In "  a b " the
    // first is at 2 and the last at 4, giving 3 characters.
    return std::string(text.substr(first, text.find_last_not_of(Blanks) - first + 1));
}

} // namespace

std::optional<std::string> MasterHeader::Text(const FitsHeader& header, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        const auto found = header.find(key);
        if (found != header.end() && !found->second.empty())
            return Trim(found->second);
    }
    return std::nullopt;
}

std::optional<double> MasterHeader::Number(const FitsHeader& header, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        const auto found = header.find(key);
        if (found == header.end())
            continue;
        // An unreadable value does not end the search; the next keyword gets its turn.
        if (const auto value = ParseInvariantDouble(found->second))
            return value;
    }
    return std::nullopt;
}

int MasterHeader::Int32(double value) {
    if (std::isnan(value))
        return 0;
    // Both limits are tested before the cast, which is undefined for a double outside the int
    // range.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::trunc(value));
}

std::optional<std::string> MasterHeader::Trimmed(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto trimmed = Trim(*text);
    return trimmed.empty() ? std::nullopt : std::optional(std::move(trimmed));
}

} // namespace halvorn::app
