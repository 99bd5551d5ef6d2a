/*
 * Ties a scratch folder to a living process through a held flock, and clears away folders whose
 * holder has gone. The constructor takes the lock under a hidden name before the real name
 * appears. The reclaiming calls run through RemoveFolders, which lists one folder and puts each
 * real directory to a predicate; the predicates match the name first and only then probe the lock.
 * Owner and reclaimer share no memory: the names and locks on disk are their whole agreement.
 */
#include "common/ScratchOwner.h"

#include <fmt/format.h>

#include <algorithm>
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

// Reads errno, so nothing that may change it can run between the failed call and this one.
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
    // With the prefix "tmp-", "tmp-4711-ab" gives 4711, while "tmp-4711" has no dash after the
    // number and gives 0, as does a number too large for pid_t. Zero and negative ids are refused
    // because kill would take them for process groups.
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    return error == std::errc() && end != name.data() && end < name.data() + name.size() && *end == '-' && pid > 0
               ? pid
               : 0;
}

// Whether the folder's lock exists and can be taken: its owner is gone.
bool LockFree(const fs::path& folder) {
    const int lock = ::open((folder / ScratchOwner::LockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock < 0) {
        return false;
    }
    // A live owner makes this fail at once instead of waiting. Separately opened files conflict
    // even within one process, so folders this process has locked itself count as held too, which
    // ReclaimUnlocked relies on.
    const bool free = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    return free;
}

// Signal 0 only tests for the process; a refusal for lack of permission still means that it
// exists, so ESRCH alone counts.
bool Abandoned(const fs::path& folder, pid_t owner) {
    std::error_code error;
    if (fs::symlink_status(folder / ScratchOwner::LockName, error).type() == fs::file_type::not_found) {
        // No lock: a folder of a version without one, or one half-removed. Only a vanished owner makes it free.
        return ::kill(owner, 0) != 0 && errno == ESRCH;
    }
    return LockFree(folder);
}

// Removes the own folders (no links) of `parent`, or of the temporary folder when it is empty, that `abandoned`
// picks, `beforeRemoving` called first.
int RemoveFolders(const fs::path& parent, const std::function<bool(const fs::path&)>& abandoned,
                  const std::function<void(const fs::path&)>& beforeRemoving) noexcept {
    int removed = 0;
    try {
        std::error_code error;
        const fs::path folders = parent.empty() ? fs::temp_directory_path(error) : parent;
        if (error) {
            return 0;
        }
        for (fs::directory_iterator entries(folders, error), end; !error && entries != end;
             entries.increment(error)) {
            const fs::path folder = entries->path();
            std::error_code kind;
            // is_directory follows links, so the link test is what keeps a link to a directory
            // from being picked.
            if (!entries->is_directory(kind) || entries->is_symlink(kind) || !abandoned(folder)) {
                continue;
            }
            if (beforeRemoving) {
                beforeRemoving(folder);
            }
            // On an error remove_all returns the largest count, not 0, so the error code has to be
            // checked as well.
            if (fs::remove_all(folder, kind) > 0 && !kind) {
                ++removed;
            }
        }
    } catch (const std::exception&) {
        // A listing that breaks off (a folder removed meanwhile, memory) leaves the rest for the next start.
    }
    return removed;
}

} // namespace

ScratchOwner::ScratchOwner(const fs::path& folder) {
    // Keeping the same parent lets the rename stay within one file system.
    const fs::path hidden = folder.parent_path() / ("." + folder.filename().string());
    if (::mkdir(hidden.c_str(), 0700) != 0) {
        Fail("cannot create the scratch folder", hidden);
    }
    m_lock = ::open((hidden / LockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The lock belongs to the open file, not to its path, so it survives the rename.
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0 || ::rename(hidden.c_str(), folder.c_str()) != 0) {
        // The clean-up may overwrite errno, so the first reason is kept for Fail.
        const int error = errno;
        std::error_code ignored;
        fs::remove_all(hidden, ignored);
        // The destructor does not run for a constructor that throws, so the descriptor is closed
        // here.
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
    return ReclaimAbandoned({}, prefix);
}

int ScratchOwner::ReclaimAbandoned(const fs::path& parent, std::string_view prefix) noexcept {
    return RemoveFolders(
        parent,
        [prefix](const fs::path& folder) {
            const pid_t owner = OwnerIn(folder.filename().string(), prefix);
            return owner != 0 && owner != ::getpid() && Abandoned(folder, owner);
        },
        {});
}

int ScratchOwner::ReclaimUnlocked(std::span<const std::string_view> prefixes,
                                  const std::function<void(const fs::path&)>& beforeRemoving) noexcept {
    return RemoveFolders(
        {},
        [prefixes](const fs::path& folder) {
            const std::string name = folder.filename().string();
            return std::any_of(prefixes.begin(), prefixes.end(),
                               [&](std::string_view prefix) { return name.starts_with(prefix); }) &&
                   LockFree(folder);
        },
        beforeRemoving);
}

} // namespace halvorn
