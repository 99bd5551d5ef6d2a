#pragma once

#include <stdexcept>

namespace tarnwick {

// A failure of the compute layer (a device call, a kernel build, an allocation); what() is the finished sentence.
class ComputeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarnwick
