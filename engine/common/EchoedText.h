#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvorn {

// Text taken from a file and quoted in a message the user reads (a keyword's value, a camera name, an attribute):
// valid UTF-8, control characters (C0, DEL and C1) left out, and cut after `limit` characters with "…" so that a
// damaged file cannot fill the status line or steer the terminal.
inline constexpr std::size_t EchoLimit = 80;
std::string EchoedText(std::string_view fromFile, std::size_t limit = EchoLimit);

// A path named in a message, cleaned as EchoedText cleans a value but with room for a deep folder.
inline constexpr std::size_t PathEchoLimit = 1024;
std::string EchoedPath(const std::filesystem::path& path);

} // namespace halvorn
