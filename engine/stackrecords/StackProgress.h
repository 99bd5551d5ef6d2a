#pragma once

#include <string>

namespace halvorn {

// A report of a running stack: which phase, how many frames of it are started, of how many, and how many were
// given up so far.
struct StackProgress {
    std::string Phase{}; // "Calibrating and aligning", "Rejecting outliers", or the same with " (GPU)"
    int Done = 0;
    int Total = 0;
    int Skipped = 0;

    bool operator==(const StackProgress&) const = default;
    // "StackProgress { Phase = Rejecting outliers, Done = 3, Total = 10, Skipped = 0 }"
    std::string ToString() const;
};

} // namespace halvorn
