#pragma once

#include <filesystem>
#include <string_view>

namespace halvorn::app {

// The per-user base folders of the XDG rules, computed afresh on every call from the environment, without Qt: the
// program and the command-line tool find the program's data in the same place. Nothing is created here.
class XdgFolders {
public:
    // The name of the program's folder inside each per-user folder.
    static constexpr std::string_view ProgramFolderName = "Halvorn";

    // $HOME, else the home folder the password database names for this user; empty when neither is known.
    static std::filesystem::path Home();

    // $XDG_CONFIG_HOME when it holds an absolute path, else ~/.config; empty without a home folder.
    static std::filesystem::path ConfigHome();

    // $XDG_DATA_HOME when it holds an absolute path, else ~/.local/share; empty without a home folder.
    static std::filesystem::path DataHome();

    // $XDG_CACHE_HOME when it holds an absolute path, else ~/.cache; empty without a home folder.
    static std::filesystem::path CacheHome();

    // The user's documents folder as xdg-user-dirs names it (XDG_DOCUMENTS_DIR in "user-dirs.dirs" of the
    // configuration folder, "$HOME" standing for the home folder), else ~/Documents; empty without a home folder.
    static std::filesystem::path Documents();
};

} // namespace halvorn::app
