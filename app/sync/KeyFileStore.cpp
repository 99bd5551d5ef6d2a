#include "sync/KeyFileStore.h"

#include "stores/AtomicFile.h"
#include "sync/KeyBytes.h"
#include "sync/SyncFiles.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace halvorn::app {

namespace {

constexpr std::string_view FileName = "sync-key";

[[noreturn]] void Fail(std::string_view what) {
    throw std::runtime_error(fmt::format("The sign-in key could not be kept: {}", what));
}

// Writes the key to a file that must not exist yet; false when another writer made it first.
bool CreateExclusive(const std::filesystem::path& path, const TokenProtector::Key& key) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        if (errno == EEXIST) {
            return false;
        }
        Fail(std::strerror(errno));
    }
    const ssize_t written = write(file, key.data(), key.size());
    const bool synced = fsync(file) == 0;
    close(file);
    if (written != static_cast<ssize_t>(key.size()) || !synced) {
        unlink(path.c_str());
        Fail("the key file could not be written");
    }
    return true;
}

} // namespace

KeyFileStore::KeyFileStore(std::filesystem::path localFolder) : m_folder(std::move(localFolder)) {}

std::filesystem::path KeyFileStore::FilePath() const {
    return m_folder / FileName;
}

std::optional<TokenProtector::Key> KeyFileStore::Find() {
    KeepPrivate(FilePath());
    const auto bytes = ReadSmallFile(FilePath());
    return bytes ? KeyFromBytes(*bytes) : std::nullopt;
}

TokenProtector::Key KeyFileStore::FindOrCreate() {
    if (const auto key = Find()) {
        return *key;
    }
    try {
        EnsurePrivateFolder(m_folder);
    } catch (const std::filesystem::filesystem_error& error) {
        Fail(error.code().message());
    }
    const TokenProtector::Key key = TokenProtector::NewKey();
    if (CreateExclusive(FilePath(), key)) {
        return key;
    }
    if (const auto made = Find()) {
        return *made; // another start made it at the same moment
    }
    // A damaged key file opens nothing that was sealed with it: a new key replaces it.
    try {
        AtomicFile::WritePrivate(FilePath(), std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    } catch (const std::system_error& error) {
        Fail(error.code().message());
    }
    return key;
}

} // namespace halvorn::app
