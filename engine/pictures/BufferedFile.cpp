/*
 * Collects output in a fixed buffer and passes it to the descriptor whenever it fills, when a
 * reservation does not fit, before an in-place write and on Close. All output goes through
 * WriteAll, and failed system calls end in Fail, which throws with the path.
 */
#include "pictures/BufferedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace halvorn {

// The buffer has at least one byte, since the append loops could never advance with none.
BufferedFile::BufferedFile(const std::filesystem::path& path, std::size_t bufferBytes)
    : m_path(path), m_buffer(std::max<std::size_t>(1, bufferBytes)) {
    do {
        m_descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (m_descriptor < 0 && errno == EINTR);
    if (m_descriptor < 0) {
        Fail("cannot create file", errno);
    }
}

// Does not flush: bytes still buffered are lost unless Close ran before.
BufferedFile::~BufferedFile() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

std::byte* BufferedFile::Reserve(std::size_t bytes) {
    if (m_used + bytes > m_buffer.size()) {
        Flush();
    }
    return m_buffer.data() + m_used;
}

void BufferedFile::Append(const void* data, std::size_t bytes) {
    const auto* from = static_cast<const std::byte*>(data);
    // With a 10-byte buffer holding 4, appending 25 bytes copies 6, 10 and 9. If Commit filled the
    // buffer exactly, the first step is 0 and the flush then makes room.
    while (bytes > 0) {
        const std::size_t step = std::min(bytes, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, from, step);
        m_used += step;
        from += step;
        bytes -= step;
        if (m_used == m_buffer.size()) {
            Flush();
        }
    }
}

void BufferedFile::AppendRepeated(std::byte value, std::size_t count) {
    while (count > 0) {
        const std::size_t step = std::min(count, m_buffer.size() - m_used);
        std::memset(m_buffer.data() + m_used, static_cast<int>(value), step);
        m_used += step;
        count -= step;
        if (m_used == m_buffer.size()) {
            Flush();
        }
    }
}

void BufferedFile::Close() {
    Flush();
    // The member is cleared first so that the destructor cannot close the descriptor a second time
    // when Fail throws.
    const int descriptor = std::exchange(m_descriptor, -1);
    if (::close(descriptor) != 0 && errno != EINTR) {
        Fail("cannot write file", errno);
    }
}

void BufferedFile::AppendInPlace(const void* data, std::size_t bytes) {
    // Earlier bytes must reach the file first to keep the order.
    Flush();
    WriteAll(static_cast<const std::byte*>(data), bytes);
}

void BufferedFile::Flush() {
    WriteAll(m_buffer.data(), m_used);
    m_used = 0;
}

void BufferedFile::WriteAll(const std::byte* data, std::size_t bytes) {
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so the loop resumes after those already taken.
    while (done < bytes) {
        const ssize_t wrote = ::write(m_descriptor, data + done, bytes - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("cannot write file", errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void BufferedFile::Fail(const char* what, int error) const {
    throw std::filesystem::filesystem_error(what, m_path, std::error_code(error, std::generic_category()));
}

} // namespace halvorn
