/*
 * Decides whether a path is a program the user can run, and finds programs by name in lists of
 * folders. ChosenProgram and FirstRunnable both rest on IsRunnableFile, and PathFolders supplies
 * the folder list for a search of PATH.
 */
#include "process/tools/ProgramSearch.h"

#include <system_error>
#include <unistd.h>

namespace halvorn {

bool IsRunnableFile(const std::filesystem::path& path) {
    std::error_code error;
    // Folders can carry the execute right too, so access alone would accept them.
    return !path.empty() && std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> ChosenProgram(std::string_view chosen, const std::vector<std::string_view>& names) {
    if (chosen.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(chosen), error);
    if (error) {
        return std::nullopt;
    }
    if (IsRunnableFile(absolute)) {
        return absolute;
    }
    // An empty list of names means that only a file is accepted, not a folder.
    if (names.empty() || !std::filesystem::is_directory(absolute, error)) {
        return std::nullopt;
    }
    return FirstRunnable({absolute}, names);
}

std::vector<std::filesystem::path> PathFolders(std::string_view pathVariable) {
    std::vector<std::filesystem::path> folders;
    while (true) {
        const std::size_t colon = pathVariable.find(':');
        // Without a colon the count is npos and the rest is taken: "/usr/bin::bin:/opt" gives
        // /usr/bin and /opt.
        const std::string_view part = pathVariable.substr(0, colon);
        if (!part.empty() && part.front() == '/') {
            folders.emplace_back(part);
        }
        if (colon == std::string_view::npos) {
            return folders;
        }
        pathVariable.remove_prefix(colon + 1);
    }
}

std::optional<std::filesystem::path> FirstRunnable(const std::vector<std::filesystem::path>& folders,
                                                   const std::vector<std::string_view>& names) {
    // Folder order outranks name order: a later name in the first folder beats the first name in
    // the second.
    for (const auto& folder : folders) {
        for (const std::string_view name : names) {
            if (IsRunnableFile(folder / name)) {
                return folder / name;
            }
        }
    }
    return std::nullopt;
}

} // namespace halvorn
