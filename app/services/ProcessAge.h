#pragma once

#include <optional>

namespace halvorn::app {

// How long this process has lived, measured from the moment the system started it (before the dynamic loader
// ran), to the system clock's tick (usually 10 ms).
class ProcessAge {
public:
    ProcessAge() = delete;

    // Milliseconds since the process started; none when the system does not tell.
    static std::optional<double> Milliseconds();
};

} // namespace halvorn::app
