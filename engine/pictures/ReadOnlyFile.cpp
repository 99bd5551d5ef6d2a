/*
 * Wraps a POSIX descriptor: the constructor opens it and records the length, reads use pread with
 * explicit offsets, and the destructor closes it.
 */
#include "pictures/ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace halvorn {

namespace {

[[noreturn]] void ThrowFileError(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path) : m_path(path) {
    do {
        m_descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (m_descriptor < 0 && errno == EINTR);
    if (m_descriptor < 0) {
        ThrowFileError("cannot open file", path, errno);
    }
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0) {
        // Saved first because close may overwrite errno. The explicit close is needed because a
        // throwing constructor never runs the destructor.
        const int error = errno;
        ::close(m_descriptor);
        ThrowFileError("cannot read file", path, error);
    }
    // Opening a directory read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(status.st_mode)) {
        ::close(m_descriptor);
        ThrowFileError("cannot read file", path, EISDIR);
    }
    m_size = static_cast<std::int64_t>(status.st_size);
}

ReadOnlyFile::~ReadOnlyFile() {
    ::close(m_descriptor);
}

std::size_t ReadOnlyFile::ReadAt(std::int64_t offset, std::span<std::byte> buffer) const {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::pread(m_descriptor, buffer.data() + done, buffer.size() - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowFileError("cannot read file", m_path, errno);
        }
        // Zero bytes means end of file: asking for 100 bytes at offset 950 of a 1000-byte file
        // returns 50.
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace halvorn
