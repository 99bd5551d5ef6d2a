#pragma once

#include <stdexcept>
#include <string>

namespace halvorn {

// The two ways a reader refuses a file. what() is the sentence the user reads.

// The file is damaged: truncated, inconsistent, or with a size or offset that points outside it.
class InvalidDataException : public std::runtime_error {
public:
    explicit InvalidDataException(const std::string& message) : std::runtime_error(message) {}
};

// The file is sound but of a kind or a size that is not read.
class NotSupportedException : public std::runtime_error {
public:
    explicit NotSupportedException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace halvorn
