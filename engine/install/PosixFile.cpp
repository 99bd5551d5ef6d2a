/*
 * Wraps a POSIX descriptor that one object owns at a time, and turns failed system calls into
 * std::system_error through one helper. Moving hands the descriptor over and leaves -1 behind,
 * which the destructor and the move assignment take as nothing to close. A writer that must know
 * its data reached the disk calls SyncAndClose, because the destructor closes without reporting
 * errors.
 */
#include "install/PosixFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace halvorn {

namespace {

[[noreturn]] void Fail(const char* action, const std::filesystem::path& path) {
    // errno is saved first, because building the message allocates memory and may change it.
    const int error = errno;
    throw std::system_error(error, std::generic_category(), fmt::format("Could not {} {}", action, path.string()));
}

} // namespace

PosixFile PosixFile::OpenForReading(const std::filesystem::path& path) {
    // Opened without waiting, so that a FIFO put in the file's place cannot block the install before the check
    // below refuses it; reads of a regular file never wait anyway.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        Fail("open", path);
    }
    // The object takes ownership before the checks, so each throw below also closes the
    // descriptor.
    PosixFile file(descriptor, path);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        Fail("open", path);
    }
    if (!S_ISREG(status.st_mode)) {
        throw std::system_error(EINVAL, std::generic_category(),
                                fmt::format("Could not open {}: it is not a regular file", path.string()));
    }
    return file;
}

PosixFile PosixFile::Create(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        Fail("create", path);
    }
    return PosixFile(descriptor, path);
}

PosixFile::PosixFile(PosixFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path)) {}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    if (this != &other) {
        // The file held until now is closed first; its descriptor would leak if it were just
        // overwritten.
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

PosixFile::~PosixFile() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

std::size_t PosixFile::Read(std::span<std::byte> buffer) {
    for (;;) {
        const ssize_t read = ::read(m_descriptor, buffer.data(), buffer.size());
        if (read >= 0) {
            return static_cast<std::size_t>(read);
        }
        // A read that a signal interrupted before data arrived is tried again.
        if (errno != EINTR) {
            Fail("read", m_path);
        }
    }
}

void PosixFile::Write(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("write", m_path);
        }
        // The system may take fewer bytes than asked: if 3000 of 8192 are written, the loop goes
        // on with the other 5192.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

std::int64_t PosixFile::Size() const {
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0) {
        Fail("read the size of", m_path);
    }
    return status.st_size;
}

void PosixFile::SyncAndClose() {
    // Some file systems report a full disk or a quota only when the data is flushed.
    if (::fsync(m_descriptor) != 0) {
        Fail("write", m_path);
    }
    // The descriptor is given up before the result of close is checked, so the destructor does not
    // close the same number again when this throws.
    const int descriptor = std::exchange(m_descriptor, -1);
    if (::close(descriptor) != 0) {
        Fail("write", m_path);
    }
}

} // namespace halvorn
