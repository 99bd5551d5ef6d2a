#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace halvorn {

// A whole file mapped read-only into memory, unmapped when the object dies; any number of threads may read it at
// once. The program replaces such files by renaming a new file over them, so a mapping keeps the bytes it was made
// on. Failures of the file system are raised as std::filesystem::filesystem_error naming the path.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The mapped bytes, the whole file as long as it was when mapped; empty for an empty file.
    std::span<const std::byte> Bytes() const { return {m_data, m_size}; }

private:
    const std::byte* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace halvorn
