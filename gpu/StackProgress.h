#pragma once

#include <string>

namespace tarnwick {

// The library's progress report: the phase, frames done of the total, and frames left out so far.
struct StackProgress {
    std::string Phase{};
    int Done = 0;
    int Total = 0;
    int Skipped = 0;

    bool operator==(const StackProgress&) const = default;
};

} // namespace tarnwick
