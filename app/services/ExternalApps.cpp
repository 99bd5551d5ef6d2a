/*
 * Looks for known image programs by building a list of candidate paths and taking the first that
 * can be run. Roots carries each place to search, so Detect and FindProgram depend on the
 * environment only through FromEnvironment. Detect tries ordinary installs before the flatpak, and
 * Found keeps the result of one such search for the life of the process.
 */
#include "ExternalApps.h"

#include "process/tools/ProgramSearch.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// An error, such as a folder that may not be read, counts as no folder.
bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error) && !error;
}

std::optional<std::string> FirstRunnable(const std::vector<fs::path>& candidates) {
    for (const auto& candidate : candidates) {
        if (IsRunnableFile(candidate)) {
            return candidate.string();
        }
    }
    return std::nullopt;
}

// The candidates in each folder of PATH in turn (folders outer, names inner), then the install paths.
std::vector<fs::path> Candidates(const ExternalApps::Roots& roots, const std::vector<std::string>& names,
                                 const std::vector<std::string>& installed) {
    std::vector<fs::path> candidates;
    for (const auto& folder : roots.PathFolders) {
        if (folder.empty()) {
            continue; // an empty PATH entry means the working folder, which is never searched for programs
        }
        for (const auto& name : names) {
            candidates.push_back(fs::path(folder) / name);
        }
    }
    for (const auto& path : installed) {
        // The install paths carry no leading slash, since joining an absolute path would discard
        // SystemRoot. With "/" and "opt/siril/bin/siril" the result is "/opt/siril/bin/siril".
        candidates.push_back(fs::path(roots.SystemRoot) / path);
    }
    return candidates;
}

// The flatpak command alone is not enough: the app's folder must exist too, looked for under the
// user's data before the system's. The file is added later by Open, giving "flatpak run
// org.siril.Siril" and the path.
std::optional<ExternalApp> SirilFlatpak(const ExternalApps::Roots& roots) {
    constexpr const char* AppId = "org.siril.Siril";
    const auto flatpak = FirstRunnable(Candidates(roots, {"flatpak"}, {}));
    if (!flatpak) {
        return std::nullopt;
    }
    std::vector<fs::path> installs;
    if (!roots.UserData.empty()) {
        installs.push_back(fs::path(roots.UserData) / "flatpak/app" / AppId);
    }
    installs.push_back(fs::path(roots.SystemRoot) / "var/lib/flatpak/app" / AppId);
    for (const auto& install : installs) {
        if (IsFolder(install)) {
            return ExternalApp{"Siril", *flatpak, {"run", AppId}};
        }
    }
    return std::nullopt;
}

} // namespace

ExternalApps::Roots ExternalApps::Roots::FromEnvironment() {
    Roots roots;
    if (const char* path = std::getenv("PATH")) {
        std::istringstream in(path);
        for (std::string folder; std::getline(in, folder, ':');) {
            roots.PathFolders.push_back(folder);
        }
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative or empty XDG_DATA_HOME is ignored and HOME is used instead; with neither,
    // UserData stays empty and the user's flatpaks are not searched.
    if (data != nullptr && fs::path(data).is_absolute()) {
        roots.UserData = data;
    } else if (home != nullptr && *home != '\0') {
        roots.UserData = (fs::path(home) / ".local/share").string();
    }
    return roots;
}

std::vector<ExternalApp> ExternalApps::Detect(const Roots& roots) {
    std::vector<ExternalApp> found;
    if (const auto pixInsight =
            FirstRunnable(Candidates(roots, {"PixInsight.sh", "PixInsight"},
                                     {"opt/PixInsight/bin/PixInsight.sh", "opt/PixInsight/bin/PixInsight"}))) {
        found.push_back({"PixInsight", *pixInsight, {}});
    }
    if (const auto siril =
            FirstRunnable(Candidates(roots, {"siril"}, {"opt/siril/bin/siril", "usr/local/bin/siril"}))) {
        // The flatpak is tried only when no ordinary Siril was found, which keeps the list to one
        // Siril.
        found.push_back({"Siril", *siril, {}});
    } else if (auto flatpak = SirilFlatpak(roots)) {
        found.push_back(std::move(*flatpak));
    }
    return found;
}

std::optional<std::string> ExternalApps::FindProgram(const std::string& chosen, const std::string& fileName,
                                                     const Roots& roots) {
    if (auto found = ChosenProgram(chosen, {})) {
        return found->string();
    }
    // No install paths are given here, so the fallback covers the PATH folders alone.
    return FirstRunnable(Candidates(roots, {fileName}, {}));
}

const std::vector<ExternalApp>& ExternalApps::Found() {
    // The static is filled once, so the returned reference stays valid and later changes to the
    // environment have no effect.
    static const std::vector<ExternalApp> found = Detect(Roots::FromEnvironment());
    return found;
}

} // namespace halvorn::app
