#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace halvorn {

// True for a regular file (symbolic links followed) that the user may execute. Never fails.
bool IsRunnableFile(const std::filesystem::path& path);

// The absolute folders of a PATH value split at ":"; empty and relative entries are skipped (they would make the
// search depend on the working folder).
std::vector<std::filesystem::path> PathFolders(std::string_view pathVariable);

// The program a path the user chose for an outside program names: the path itself (made absolute) when it is a
// runnable file; when it is a folder, the first of `names` in it that is runnable; else none. A blank or invalid
// path gives none. Every configured program path goes through this one check.
std::optional<std::filesystem::path> ChosenProgram(std::string_view chosen, const std::vector<std::string_view>& names);

// The first of the names in one of the folders that is a runnable file, or none.
std::optional<std::filesystem::path> FirstRunnable(const std::vector<std::filesystem::path>& folders,
                                                   const std::vector<std::string_view>& names);

} // namespace halvorn
