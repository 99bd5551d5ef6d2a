#pragma once

#include <stdexcept>

namespace halvorn {

// An install stopped because its caller asked it to stop. Not a fault: callers that asked expect it and show no
// error; its temporary files are gone by the time it arrives.
class InstallCancelledException : public std::runtime_error {
public:
    InstallCancelledException() : std::runtime_error("The star database installation was cancelled.") {}
};

} // namespace halvorn
