/*
 * Opens a file, checks it, then maps it whole for reading. Type and size are taken from the open
 * descriptor rather than the path, so both describe the very file that gets mapped.
 */
#include "common/MappedFile.h"

#include "common/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace halvorn {

namespace {

[[noreturn]] void ThrowSystemError(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

} // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
    // Closed on every path out of the constructor; the mapping outlives it.
    const FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (descriptor.Value() < 0) {
        ThrowSystemError("Cannot open the file", path, errno);
    }
    struct stat status {};
    if (::fstat(descriptor.Value(), &status) != 0) {
        ThrowSystemError("Cannot read the file's size", path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        ThrowSystemError("Not a regular file", path, EINVAL);
    }
    m_size = static_cast<std::size_t>(status.st_size);
    if (m_size == 0) {
        // mmap refuses an empty length; an empty file simply has no bytes.
        return;
    }
    // The last step that can fail: a constructor that throws runs no destructor, so no mapping may
    // exist before a throw. MAP_FAILED is not null, so a null test would miss the failure.
    void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, descriptor.Value(), 0);
    if (data == MAP_FAILED) {
        ThrowSystemError("Cannot map the file", path, errno);
    }
    m_data = static_cast<const std::byte*>(data);
}

MappedFile::~MappedFile() {
    // Null means an empty file, for which nothing was mapped.
    if (m_data != nullptr) {
        ::munmap(const_cast<std::byte*>(m_data), m_size);
    }
}

} // namespace halvorn
