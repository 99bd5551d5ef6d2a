#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace halvorn {

// Writes a new file front to back through one reused buffer, with plain write calls; the file is created (or
// truncated) at once and its descriptor is closed whatever happens. Errors of the file system are raised as
// std::filesystem::filesystem_error naming the path; a file left half-written stays where it is, so callers write
// to "<name>.part" and rename it.
class BufferedFile {
public:
    BufferedFile(const std::filesystem::path& path, std::size_t bufferBytes);
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // Room for at least `bytes` (at most the buffer size) more bytes, flushing first when the buffer cannot take
    // them; Commit then counts what was written there.
    std::byte* Reserve(std::size_t bytes);
    void Commit(std::size_t bytes) { m_used += bytes; }

    void Append(const void* data, std::size_t bytes);
    // Writes what is buffered, then the caller's bytes straight from its memory (no copy through the buffer): for
    // large blocks already laid out as the file wants them.
    void AppendInPlace(const void* data, std::size_t bytes);
    void AppendRepeated(std::byte value, std::size_t count);

    // Writes what is buffered and closes the file, raising a failed close.
    void Close();

    std::size_t BufferSize() const { return m_buffer.size(); }

private:
    void Flush();
    void WriteAll(const std::byte* data, std::size_t bytes);
    [[noreturn]] void Fail(const char* what, int error) const;

    std::filesystem::path m_path;
    std::vector<std::byte> m_buffer;
    std::size_t m_used = 0;
    int m_descriptor = -1;
};

} // namespace halvorn
