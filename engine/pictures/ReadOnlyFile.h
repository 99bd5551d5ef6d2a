#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace halvorn {

// A file opened for positional reads, closed when the object dies. Reads at an offset do not move a shared file
// position, so several threads may read different parts of one file at once. Failures of the file system are
// raised as std::filesystem::filesystem_error naming the path.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The file's length in bytes when it was opened.
    std::int64_t Size() const { return m_size; }

    // Fills `buffer` from `offset` on, looping on short reads; returns the bytes read, fewer than asked only
    // where the file ends.
    std::size_t ReadAt(std::int64_t offset, std::span<std::byte> buffer) const;

private:
    std::filesystem::path m_path;
    int m_descriptor = -1;
    std::int64_t m_size = 0;
};

} // namespace halvorn
