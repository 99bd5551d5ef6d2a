#pragma once

#include <unistd.h>

namespace halvorn {

// An open file descriptor (or -1), closed when its owner goes, so that every way out of a function that opened a
// file closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int value) : m_value(value) {}
    ~FileDescriptor() {
        if (m_value >= 0) {
            ::close(m_value);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Value() const { return m_value; }

private:
    int m_value;
};

} // namespace halvorn
