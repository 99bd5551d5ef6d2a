#include "shell/SyncPaths.h"

#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace halvorn::app {

namespace {

std::filesystem::path HomeFolder() {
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

// An XDG base-directory variable counts only when it holds an absolute path; otherwise the default under home.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& underHome) {
    if (const char* value = std::getenv(variable); value != nullptr) {
        std::filesystem::path path(value);
        if (path.is_absolute()) {
            return path;
        }
    }
    const auto home = HomeFolder();
    return home.empty() ? std::filesystem::path() : home / underHome;
}

std::filesystem::path SystemFolder(SyncPaths::SpecialFolder kind) {
    switch (kind) {
    case SyncPaths::SpecialFolder::RoamingData:
        return XdgFolder("XDG_CONFIG_HOME", ".config");
    case SyncPaths::SpecialFolder::LocalData:
        return XdgFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
    case SyncPaths::SpecialFolder::Documents:
        return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toStdString();
    }
    return {};
}

} // namespace

std::filesystem::path SyncPaths::UserFolder(SpecialFolder kind) {
    auto folder = SystemFolder(kind);
    if (folder.empty()) {
        return HomeFolder() / ".config";
    }
    std::error_code ignored; // a folder that cannot be made surfaces in the writer that needs it
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::filesystem::path SyncPaths::Directory() {
    return UserFolder(SpecialFolder::RoamingData) / DataFolderName;
}

std::filesystem::path SyncPaths::LocalDirectory() {
    return UserFolder(SpecialFolder::LocalData) / DataFolderName;
}

} // namespace halvorn::app
