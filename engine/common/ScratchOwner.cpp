#include "common/ScratchOwner.h"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// The owner's id in a name `prefix` + "<pid>-...", or 0.
pid_t OwnerIn(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return 0;
    }
    name.remove_prefix(prefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    return error == std::errc() && end != name.data() && end < name.data() + name.size() && *end == '-' && pid > 0
               ? pid
               : 0;
}

bool Abandoned(const fs::path& folder, pid_t owner) {
    const int lock = ::open((folder / ScratchOwner::LockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock < 0) {
        // No lock: a folder of a version without one, or one half-removed. Only a vanished owner makes it free.
        return errno == ENOENT && ::kill(owner, 0) != 0 && errno == ESRCH;
    }
    const bool free = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    return free;
}

} // namespace

ScratchOwner::ScratchOwner(const fs::path& folder) {
    const fs::path hidden = folder.parent_path() / ("." + folder.filename().string());
    if (::mkdir(hidden.c_str(), 0700) != 0) {
        Fail("cannot create the scratch folder", hidden);
    }
    m_lock = ::open((hidden / LockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0 || ::rename(hidden.c_str(), folder.c_str()) != 0) {
        const int error = errno;
        std::error_code ignored;
        fs::remove_all(hidden, ignored);
        if (m_lock >= 0) {
            ::close(m_lock);
        }
        errno = error;
        Fail("cannot create the scratch folder", folder);
    }
}

ScratchOwner::~ScratchOwner() {
    ::close(m_lock);
}

int ScratchOwner::ReclaimAbandoned(std::string_view prefix) noexcept {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    return error ? 0 : ReclaimAbandoned(temporary, prefix);
}

int ScratchOwner::ReclaimAbandoned(const fs::path& parent, std::string_view prefix) noexcept {
    int removed = 0;
    try {
        std::error_code error;
        for (fs::directory_iterator entries(parent, error), end; !error && entries != end;
             entries.increment(error)) {
            const fs::path folder = entries->path();
            const pid_t owner = OwnerIn(folder.filename().string(), prefix);
            std::error_code kind;
            if (owner == 0 || owner == ::getpid() || !entries->is_directory(kind) || entries->is_symlink(kind) ||
                !Abandoned(folder, owner)) {
                continue;
            }
            if (fs::remove_all(folder, kind) > 0 && !kind) {
                ++removed;
            }
        }
    } catch (const std::exception&) {
        // A listing that breaks off (a folder removed meanwhile, memory) leaves the rest for the next start.
    }
    return removed;
}

} // namespace halvorn
