#pragma once

#include <stdexcept>

namespace halvorn {

// A stack stopped because its caller asked it to. Not a fault: nothing was written and its scratch files are gone
// by the time it arrives.
class StackCancelled : public std::runtime_error {
public:
    StackCancelled() : std::runtime_error("The stack was cancelled.") {}
};

} // namespace halvorn
