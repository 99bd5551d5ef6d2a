#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace halvorn {

// An open file of the installer, closed when the object dies. Every failure is a std::system_error carrying the
// system's error number (so that a full disk can be told apart) and a message naming the file.
class PosixFile {
public:
    // Opens a regular file; anything else (a FIFO, a device, a folder) is refused without reading from it.
    static PosixFile OpenForReading(const std::filesystem::path& path);
    // Creates the file, or empties an existing one, for reading and writing.
    static PosixFile Create(const std::filesystem::path& path);

    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile();

    // Reads up to buffer.size() bytes; 0 at the end of the file.
    std::size_t Read(std::span<std::byte> buffer);
    void Write(std::span<const std::byte> bytes);
    std::int64_t Size() const;
    // Flushes the written bytes to the disk and closes the file, reporting a failure of either.
    void SyncAndClose();

private:
    PosixFile(int descriptor, std::filesystem::path path) : m_descriptor(descriptor), m_path(std::move(path)) {}

    int m_descriptor = -1;
    std::filesystem::path m_path;
};

} // namespace halvorn
