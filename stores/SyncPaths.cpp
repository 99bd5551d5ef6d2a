/*
 * Maps each kind of per-user folder to its XDG path, creates that folder on request and appends
 * the program's folder name for the two data folders.
 */
#include "stores/SyncPaths.h"

#include "stores/XdgFolders.h"

#include <system_error>

namespace halvorn::app {

namespace {

std::filesystem::path SystemFolder(SyncPaths::SpecialFolder kind) {
    switch (kind) {
    case SyncPaths::SpecialFolder::RoamingData:
        return XdgFolders::ConfigHome();
    case SyncPaths::SpecialFolder::LocalData:
        return XdgFolders::DataHome();
    case SyncPaths::SpecialFolder::Documents:
        return XdgFolders::Documents();
    }
    // Reached only by a value outside the enum; the empty path then sends UserFolder to its
    // fallback.
    return {};
}

} // namespace

std::filesystem::path SyncPaths::UserFolder(SpecialFolder kind) {
    auto folder = SystemFolder(kind);
    if (folder.empty()) {
        // Returns before the creation step, so the fallback folder is not made here.
        return XdgFolders::Home() / ".config";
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
