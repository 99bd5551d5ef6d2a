#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvorn::TargetText {

// Small text helpers of the target-name rules. Texts are UTF-8.

// Lower-cased with Unicode's invariant rules, whatever the user's locale, so "WIEŚ" and "PRÓBY" meet the words of
// the lists. A byte that is no valid UTF-8 becomes U+FFFD; a byte-order mark at the start is dropped.
std::string Lower(std::string_view text);
// ASCII white space removed at both ends.
std::string_view Trim(std::string_view text);
// The text split at any of the characters, empty parts dropped.
std::vector<std::string> Split(std::string_view text, std::string_view separators);
bool IsAsciiDigits(std::string_view text);
bool HasAsciiLetter(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool Contains(std::string_view text, std::string_view part);

} // namespace halvorn::TargetText
