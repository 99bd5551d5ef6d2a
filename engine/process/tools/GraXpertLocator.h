#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace halvorn {

class OutsideTools;

namespace GraXpert {

// Finding GraXpert on this computer; every call looks again. The program counts only as a regular file the user
// may execute, named "GraXpert" or "graxpert" (or either with ".exe").

// The program: the path the user chose, then the entries named like the program in the standard folders, then
// the folders of PATH; none when it is nowhere.
std::optional<std::filesystem::path> Find(const OutsideTools& tools);

// The program a path names: the file itself, or inside a folder the program, an application bundle's program, or
// the program in a subfolder named "graxpert…" (any letter case). None for a blank path, and when looking fails.
std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path);

// A folder's files and subfolders named "graxpert…" (at least 8 characters, any letter case, not a ".pdf"), by full
// path in descending order ignoring letter case, so that GraXpert-3.1 comes before GraXpert-3.0.
std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder);

// The standard folders, in order: ~/Applications, ~/.local/bin, ~/bin, then the system folders (/opt,
// /usr/local/bin, /usr/local). The home folder itself and Downloads are not searched: a downloaded file named
// graxpert… would run without the user having chosen it.
std::vector<std::filesystem::path> SearchFolders(const OutsideTools& tools);

} // namespace GraXpert
} // namespace halvorn
