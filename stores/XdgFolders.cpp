#include "stores/XdgFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace halvorn::app {

namespace {

// An XDG base-directory variable counts only when it holds an absolute path; otherwise the default under home.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& underHome) {
    if (const char* value = std::getenv(variable); value != nullptr) {
        std::filesystem::path path(value);
        if (path.is_absolute()) {
            return path;
        }
    }
    const auto home = XdgFolders::Home();
    return home.empty() ? std::filesystem::path() : home / underHome;
}

// The value of "XDG_<NAME>_DIR=" in user-dirs.dirs: quoted, absolute or starting with $HOME; empty when the file
// or the line is missing or the value is neither.
std::filesystem::path UserDirectory(std::string_view name) {
    const auto config = XdgFolders::ConfigHome();
    if (config.empty()) {
        return {};
    }
    std::ifstream file(config / "user-dirs.dirs");
    const std::string key = "XDG_" + std::string(name) + "_DIR=";
    std::string line;
    while (std::getline(file, line)) {
        if (!line.starts_with(key)) {
            continue;
        }
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        constexpr std::string_view homeVariable = "$HOME";
        if (value.starts_with(homeVariable)) {
            const auto home = XdgFolders::Home();
            if (home.empty()) {
                return {};
            }
            return home.string() + value.substr(homeVariable.size());
        }
        std::filesystem::path path(value);
        return path.is_absolute() ? path : std::filesystem::path();
    }
    return {};
}

} // namespace

std::filesystem::path XdgFolders::Home() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    // Without HOME (a service, a stripped environment) the password database still knows the user's home.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

std::filesystem::path XdgFolders::ConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path XdgFolders::DataHome() {
    return XdgFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::filesystem::path XdgFolders::CacheHome() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path XdgFolders::Documents() {
    if (auto named = UserDirectory("DOCUMENTS"); !named.empty()) {
        return named;
    }
    const auto home = Home();
    return home.empty() ? std::filesystem::path() : home / "Documents";
}

} // namespace halvorn::app
