#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// Text taken from files for headers and messages is kept as valid UTF-8: every byte sequence that is not UTF-8
// (overlong forms, surrogates and code points above U+10FFFF included) becomes U+FFFD, as a UTF-8 decoder reads it.
std::string ValidUtf8(std::string_view text);

} // namespace halvorn
