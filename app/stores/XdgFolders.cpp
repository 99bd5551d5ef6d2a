#include "stores/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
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

} // namespace halvorn::app
