/*
 * Looks for one runnable program file in ever wider places and gives back its path, keeping
 * nothing between calls. Find starts with the path the user chose, then walks the standard folders
 * from SearchFolders, passing the likely entries of each to Resolve, and ends with the folders of
 * PATH. Resolve turns a file, folder or application bundle into the program inside it. Folders are
 * listed with error codes, so one that cannot be read is passed over and the search goes on.
 */
#include "process/tools/GraXpertLocator.h"

#include "common/AsciiCase.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ProgramSearch.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace halvorn::GraXpert {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view EntryPrefix = "graxpert";
const std::vector<std::string_view> ProgramNames{"GraXpert", "graxpert", "GraXpert.exe", "graxpert.exe"};

bool NamedLikeTheProgram(const std::string& name) {
    // The size test keeps out shorter names: "GraXpert-3.1" matches on its first eight characters,
    // "grax" is too short.
    return name.size() >= EntryPrefix.size() && EqualsIgnoringCase(std::string_view(name).substr(0, EntryPrefix.size()), EntryPrefix);
}

} // namespace

std::optional<fs::path> Resolve(const fs::path& path) {
    if (auto found = ChosenProgram(path.string(), ProgramNames)) {
        return found;
    }
    // A folder may also hold the program as an application bundle or in a versioned folder of its own.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // An empty path stops here, so the working folder is not searched in its place.
    if (path.empty() || error || !fs::is_directory(absolute, error)) {
        return std::nullopt;
    }
    if (const fs::path bundle = absolute / "Contents" / "MacOS" / "GraXpert"; IsRunnableFile(bundle)) {
        return bundle;
    }
    std::vector<fs::path> subfolders;
    for (fs::directory_iterator entry(absolute, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_directory(error) && NamedLikeTheProgram(entry->path().filename().string())) {
            subfolders.push_back(entry->path());
        }
    }
    // A directory listing has no set order, so sorting makes the same subfolder win on each call.
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& subfolder : subfolders) {
        if (auto found = FirstRunnable({subfolder}, ProgramNames)) {
            return found;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> Entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The size test comes first because size() - 4 would wrap around for a shorter name.
        const bool pdf = name.size() >= 4 && EqualsIgnoringCase(std::string_view(name).substr(name.size() - 4), ".pdf");
        if (NamedLikeTheProgram(name) && !pdf) {
            entries.push_back(entry->path());
        }
    }
    // A listing that broke off is dropped whole, whereas Resolve still tries the subfolders it had
    // gathered.
    if (error) {
        return {};
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return LessIgnoringCase(b.string(), a.string()); });
    return entries;
}

std::vector<fs::path> SearchFolders(const OutsideTools& tools) {
    const ProgramSearchRoots& roots = tools.Roots();
    std::vector<fs::path> folders;
    // With an unknown home these would become relative paths such as "Applications", looked up in
    // the working folder.
    if (!roots.Home.empty()) {
        folders = {roots.Home / "Applications", roots.Home / ".local" / "bin", roots.Home / "bin"};
    }
    folders.insert(folders.end(), roots.SystemFolders.begin(), roots.SystemFolders.end());
    return folders;
}

std::optional<fs::path> Find(const OutsideTools& tools) {
    if (auto chosen = Resolve(tools.GraXpertCustomPath())) {
        return chosen;
    }
    for (const fs::path& folder : SearchFolders(tools)) {
        for (const fs::path& entry : Entries(folder)) {
            // An entry may be the program or a folder: ~/Applications/GraXpert.app resolves to its
            // Contents/MacOS/GraXpert.
            if (auto found = Resolve(entry)) {
                return found;
            }
        }
    }
    // Here only the exact program names count, not every entry that starts like them.
    for (const fs::path& folder : PathFolders(tools.Roots().PathVariable)) {
        if (auto found = FirstRunnable({folder}, ProgramNames)) {
            return found;
        }
    }
    return std::nullopt;
}

} // namespace halvorn::GraXpert
