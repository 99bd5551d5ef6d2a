/*
 * Both public writers end in WriteContent, which opens the part file, writes all bytes, flushes
 * and closes it. WriteWithMode puts the read-only check before that and the commit after it, while
 * WritePart leaves the commit out. The flush has to precede the rename, or a crash could leave the
 * new name on bytes that never reached the disk. Errors name the target path, not the part file.
 */
#include "stores/AtomicFile.h"

#include "common/PartFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace halvorn::app {

namespace {

[[noreturn]] void Fail(int error, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), "Could not write " + path.string());
}

// The part file's descriptor, closed however the write ends.
class Descriptor {
public:
    explicit Descriptor(int file) : m_file(file) {}
    ~Descriptor() {
        if (m_file >= 0) {
            close(m_file);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_file; }
    int Close() {
        const int result = close(m_file);
        // Cleared even when close failed, so that the destructor does not close a number that may
        // by then belong to another file.
        m_file = -1;
        return result;
    }

private:
    int m_file;
};

int OpenPart(const std::filesystem::path& part, bool privateFile) {
    if (privateFile) {
        // O_EXCL refuses an existing name, so a leftover goes first; if unlink fails, open reports
        // it.
        unlink(part.c_str());
        return open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    // The process's umask narrows 0666 for a newly created file.
    return open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

} // namespace

void AtomicFile::Write(const std::filesystem::path& path, std::string_view content) {
    WriteWithMode(path, content, false);
}

void AtomicFile::WritePrivate(const std::filesystem::path& path, std::string_view content) {
    WriteWithMode(path, content, true);
}

void AtomicFile::WriteWithMode(const std::filesystem::path& path, std::string_view content, bool privateFile) {
    // A rename needs write permission on the folder only and would replace a read-only file, hence
    // this check; a path that does not exist yet passes.
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) {
        Fail(errno, path);
    }
    PartFile part(path);
    WriteContent(part, content, privateFile);
    try {
        part.Commit();
    } catch (const std::filesystem::filesystem_error& error) {
        Fail(error.code().value(), path);
    }
}

void AtomicFile::WritePart(const PartFile& part, std::string_view content) {
    WriteContent(part, content, false);
}

void AtomicFile::WriteContent(const PartFile& part, std::string_view content, bool privateFile) {
    const std::filesystem::path& path = part.Path();
    Descriptor file(OpenPart(part.Part(), privateFile));
    if (file.Get() < 0) {
        Fail(errno, path);
    }
    while (!content.empty()) {
        const ssize_t written = write(file.Get(), content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno, path);
        }
        // write may take less than it was given: with 4 of 10 bytes written, the last 6 go into
        // the next round.
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    if (fsync(file.Get()) != 0 || file.Close() != 0) {
        Fail(errno, path);
    }
}

} // namespace halvorn::app
