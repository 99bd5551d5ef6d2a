#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// An outside image program found on this computer, to which the picture on screen can be handed.
struct ExternalApp {
    std::string Name;                          // "PixInsight" or "Siril"
    std::string Program;                       // full path of what is started
    std::vector<std::string> LeadingArguments; // placed before the file (a flatpak's "run", "org.siril.Siril")

    // Starts the program directly (never through a shell) with the file's absolute path as one argument, and does
    // not wait for it. Returns none, or "Could not start <Name>: <system message>".
    std::optional<std::string> Open(const std::string& file) const;

    bool operator==(const ExternalApp&) const = default;
};

} // namespace halvorn::app
