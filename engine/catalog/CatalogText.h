#pragma once

#include <string_view>

namespace halvorn {

// The character classes the catalogue's name and field matchers use: ASCII digits and white space, as the tables
// write them, so that no match depends on the user's locale.
struct CatalogText {
    static constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    static constexpr std::string_view Trim(std::string_view text) {
        while (!text.empty() && IsSpace(text.front())) {
            text.remove_prefix(1);
        }
        while (!text.empty() && IsSpace(text.back())) {
            text.remove_suffix(1);
        }
        return text;
    }

    static constexpr bool IsBlank(std::string_view text) { return Trim(text).empty(); }
};

} // namespace halvorn
