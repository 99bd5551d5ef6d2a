#pragma once

#include <filesystem>

namespace halvorn::hvtool {

// Where the star database is installed unless a command names a folder: "stardb" in the program's local data
// folder, as the program keeps it. Throws when no home folder is known.
std::filesystem::path DefaultStarDbFolder();

} // namespace halvorn::hvtool
