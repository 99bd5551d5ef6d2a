/*
 * Takes the lock by opening the file and asking the kernel for a write lock without waiting. The
 * open descriptor stands for the lock, so a refused attempt closes it before reporting, and
 * destruction gives the lock up the same way.
 */
#include "services/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace halvorn::app {

namespace {

constexpr mode_t LockFileMode = 0600;

std::string Sentence(const std::filesystem::path& path, int error) {
    return "Could not lock " + path.string() + ": " + std::strerror(error) + ".";
}

} // namespace

InstanceLock::~InstanceLock() {
    Release();
}

InstanceLock::Outcome InstanceLock::TryLock() {
    std::error_code error;
    std::filesystem::create_directories(m_path.parent_path(), error);
    if (error) {
        m_problem = "Could not create " + m_path.parent_path().string() + ": " + error.message() + ".";
        return Outcome::Unavailable;
    }
    m_file = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, LockFileMode);
    if (m_file < 0) {
        m_problem = Sentence(m_path, errno);
        return Outcome::Unavailable;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET; // start and length 0: the whole file, however long
    int result = 0;
    while ((result = fcntl(m_file, F_SETLK, &whole)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        return Outcome::Held;
    }
    // Release calls close, which may overwrite errno, so the reason is saved first.
    const int lockError = errno;
    Release();
    if (lockError == EAGAIN || lockError == EACCES) { // both mean "held by another process"
        return Outcome::HeldElsewhere;
    }
    m_problem = Sentence(m_path, lockError);
    return Outcome::Unavailable;
}

void InstanceLock::Release() {
    if (m_file >= 0) {
        close(m_file);
        // The reset turns a later call, such as the destructor's after an explicit release, into
        // nothing; otherwise it could close a descriptor number reused since.
        m_file = -1;
    }
}

} // namespace halvorn::app
