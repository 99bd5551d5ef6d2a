#include "stores/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace halvorn::app {

namespace {

[[noreturn]] void Fail(int error, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), "Could not write " + path.string());
}

// Removes the part file when writing stops half-way, keeping the error of the step that failed.
class PartFile {
public:
    explicit PartFile(std::filesystem::path path) : m_path(std::move(path)) {}
    ~PartFile() {
        if (m_file >= 0) {
            close(m_file);
        }
        if (!m_renamed) {
            unlink(m_path.c_str());
        }
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    int Open(bool privateFile) {
        if (privateFile) {
            unlink(m_path.c_str());
            m_file = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        } else {
            m_file = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        }
        return m_file;
    }
    int Close() {
        const int result = close(m_file);
        m_file = -1;
        return result;
    }
    int Descriptor() const { return m_file; }
    const std::filesystem::path& Path() const { return m_path; }
    void Renamed() { m_renamed = true; }

private:
    std::filesystem::path m_path;
    int m_file = -1;
    bool m_renamed = false;
};

} // namespace

void AtomicFile::Write(const std::filesystem::path& path, std::string_view content) {
    WriteWithMode(path, content, false);
}

void AtomicFile::WritePrivate(const std::filesystem::path& path, std::string_view content) {
    WriteWithMode(path, content, true);
}

void AtomicFile::WriteWithMode(const std::filesystem::path& path, std::string_view content, bool privateFile) {
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) {
        Fail(errno, path);
    }
    PartFile part(std::filesystem::path(path) += ".part");
    if (part.Open(privateFile) < 0) {
        Fail(errno, path);
    }
    while (!content.empty()) {
        const ssize_t written = write(part.Descriptor(), content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno, path);
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    if (fsync(part.Descriptor()) != 0 || part.Close() != 0) {
        Fail(errno, path);
    }
    if (rename(part.Path().c_str(), path.c_str()) != 0) {
        Fail(errno, path);
    }
    part.Renamed();
}

} // namespace halvorn::app
