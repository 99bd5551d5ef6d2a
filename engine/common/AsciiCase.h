#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// Case folding of the ASCII letters only, as file formats and keyword lists compare their names: other bytes
// (UTF-8 included) are left as they are, so the result never depends on the user's locale.

char AsciiUpper(char c);
char AsciiLower(char c);
std::string ToAsciiUpper(std::string_view text);
std::string ToAsciiLower(std::string_view text);

bool EqualsIgnoringCase(std::string_view left, std::string_view right);
// Byte order after folding to upper case: a strict weak order in which "naxis" and "NAXIS" are equivalent.
bool LessIgnoringCase(std::string_view left, std::string_view right);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

} // namespace halvorn
