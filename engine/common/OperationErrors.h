#pragma once

#include <stdexcept>
#include <string>

namespace halvorn {

// The kinds of failure every process and outside-tool bridge raises, so that a caller that runs a chain of them (a
// workflow step, a command) can tell what went wrong without reading messages. what() is the sentence the user
// reads.

// The work cannot be done on this input as it stands (too little sky, a sky at zero to divide by).
class InvalidOperation : public std::runtime_error {
public:
    explicit InvalidOperation(const std::string& message) : std::runtime_error(message) {}
};

// The data is damaged or inconsistent: a truncated file, a size that does not add up.
class InvalidData : public std::runtime_error {
public:
    explicit InvalidData(const std::string& message) : std::runtime_error(message) {}
};

// An outside program failed, could not be started or gave back something unusable.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// The caller asked the work to stop. Not a fault: nothing partial is handed back and what the work made on the way
// (child processes, temporary folders) is gone by the time this arrives.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("Cancelled.") {}
    explicit Cancelled(const std::string& message) : std::runtime_error(message) {}
};

} // namespace halvorn
