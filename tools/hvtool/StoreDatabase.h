#pragma once

#include <filesystem>
#include <optional>

namespace halvorn::hvtool {

// The scan database the store commands work on: the one named, else the program's own. It is opened as the
// program opens it (folder, write-ahead log, table) before any store beside it is made. Throws when it cannot be.
std::filesystem::path OpenStoreDatabase(const std::optional<std::filesystem::path>& named);

} // namespace halvorn::hvtool
