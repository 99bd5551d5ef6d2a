#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// Unicode code points of UTF-8 text for the catalogue's name matchers: read one at a time, written back, and their
// character classes and lower case as Unicode gives them, whatever the user's locale.
struct CodePoints {
    // The code point at `at`, advancing past it; none for a byte that does not start a valid sequence (overlong
    // forms, surrogates and code points above U+10FFFF included), which is then skipped alone.
    static std::optional<char32_t> Next(std::string_view text, std::size_t& at);

    static void AppendUtf8(std::string& out, char32_t code);

    // A letter or a decimal digit of any script.
    static bool IsLetterOrDigit(char32_t code);

    // The code point's lower case (Unicode's simple mapping); itself when it has none.
    static char32_t Lower(char32_t code);
};

} // namespace halvorn
