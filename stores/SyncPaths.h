#pragma once

#include "stores/XdgFolders.h"

#include <filesystem>
#include <string_view>

namespace halvorn::app {

// The per-user folders of the program. What follows the user (the settings files) lives in the roaming data
// folder; what stays on this computer (the scan database, stacks, crash reports, the lock file) in the local data
// folder. Paths are computed afresh on every call from the XDG variables, so tests can point them elsewhere.
// Neither call creates the program's own folder: every writer creates the folder it writes into.
class SyncPaths {
public:
    // The name of the program's folder inside each per-user folder.
    static constexpr std::string_view DataFolderName = XdgFolders::ProgramFolderName;

    enum class SpecialFolder {
        RoamingData, // $XDG_CONFIG_HOME, default ~/.config
        LocalData,   // $XDG_DATA_HOME, default ~/.local/share
        Documents,   // the XDG documents folder
    };

    // The per-user folder of that kind, created when it is missing (a failure to create it is left to the
    // writer that uses it). When the system names no such folder, the home folder joined with ".config".
    static std::filesystem::path UserFolder(SpecialFolder kind);

    // The roaming data folder: "Halvorn" in the user's configuration folder.
    static std::filesystem::path Directory();

    // The local data folder: "Halvorn" in the user's data folder.
    static std::filesystem::path LocalDirectory();
};

} // namespace halvorn::app
