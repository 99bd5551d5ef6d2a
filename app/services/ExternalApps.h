#pragma once

#include "ExternalApp.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// Finds the outside image programs the program knows, PixInsight and Siril (at most one of each, PixInsight first).
// Each is looked for in the folders of PATH in order, then in its usual install folders; Siril last as a flatpak
// installed for the user or the system, when the flatpak command is on PATH. Only regular files this user may run
// count. A folder that cannot be read is passed over and the search goes on.
class ExternalApps {
public:
    // Where the search looks; tests point these at folders of their own.
    struct Roots {
        std::vector<std::string> PathFolders; // the folders of PATH, in order
        std::string SystemRoot = "/";         // prefix of /opt, /usr/local and /var/lib
        std::string UserData;                 // XDG_DATA_HOME, or HOME/.local/share; empty: none

        // PATH, HOME and XDG_DATA_HOME of this process.
        static Roots FromEnvironment();
    };

    // Searches now.
    static std::vector<ExternalApp> Detect(const Roots& roots);

    // The programs of this process's environment, searched on the first call only: a program installed or removed
    // while the program runs is seen at the next start. Called from the UI thread.
    static const std::vector<ExternalApp>& Found();

    // A program the user may point at by hand (an outside tool): the chosen path when it is a program this user
    // may run, else the first runnable `fileName` in the folders of PATH; none when neither is found.
    static std::optional<std::string> FindProgram(const std::string& chosen, const std::string& fileName,
                                                  const Roots& roots);
};

} // namespace halvorn::app
