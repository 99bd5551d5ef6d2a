#pragma once

#include "sync/WireValues.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// The small private files of the service client: its settings, the stored sign-in, the key and the log.

// The whole file, or none when it is missing, is not a regular file, is larger than any of these files can be
// (1 MiB) or cannot be read.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);

// The text without a leading UTF-8 byte-order mark.
std::string_view WithoutByteOrderMark(std::string_view text);

// Creates the folder (and its parents) when missing and leaves it enterable by the user alone (0700), since the
// files inside hold the sign-in. Throws std::filesystem::filesystem_error.
void EnsurePrivateFolder(const std::filesystem::path& folder);

// A secret's file kept as the files of this client are made: when it exists, it is made 0600 (no link followed) and
// its folder 0700, whatever an earlier version or a copy left. Failures are ignored: reading goes on.
void KeepPrivate(const std::filesystem::path& file);

// True for a missing text and for one that is empty or only white space.
bool IsBlankText(const WireText& text);

} // namespace halvorn::app
