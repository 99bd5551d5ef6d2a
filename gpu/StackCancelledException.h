#pragma once

#include <stdexcept>

namespace tarnwick {

// A GPU stack stopped because its caller asked it to; nothing is returned and nothing is left behind.
class StackCancelledException : public std::runtime_error {
public:
    StackCancelledException() : std::runtime_error("Cancelled.") {}
};

} // namespace tarnwick
