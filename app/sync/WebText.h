#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// The small pieces of web text the sign-in reads and writes.

// Every byte other than ASCII letters, digits, "-", ".", "_" and "~" as %XX (upper-case hexadecimal).
std::string EscapeUriData(std::string_view text);

// The value of one key of a query ("a=1&b=2", without the "?") decoded as form data in UTF-8 ("+" a blank, %XX a
// byte); the first occurrence wins. None when the key is absent.
std::optional<std::string> QueryValue(std::string_view query, std::string_view key);

// The query of an address: what follows its first "?", up to a "#"; empty without "?".
std::string_view QueryOf(std::string_view address);

// True for an absolute address: a scheme ("orbisk", "https", ...) and ":" followed by at least one character, and
// no blank or control character anywhere.
bool IsAbsoluteAddress(std::string_view text);

// The symbolic name of an HTTP status ("Unauthorized", "BadGateway"); the number again for a code without one.
std::string HttpStatusName(long status);

// The text with every trailing "/" removed.
std::string WithoutTrailingSlashes(std::string_view address);

} // namespace halvorn::app
