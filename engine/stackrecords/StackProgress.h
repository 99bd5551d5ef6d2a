#pragma once

#include <string>

namespace halvorn {

// A report of a running stack: which pass, on which back end, how many frames (or slabs) of it are started, of how
// many, and how many frames were given up so far.
struct StackProgress {
    // The first pass calibrates, aligns and sums every frame; the second rejects the outliers and integrates.
    enum class Pass { Aligning, Rejecting };

    Pass Phase = Pass::Aligning;
    bool OnGpu = false;
    int Done = 0;
    int Total = 0;
    int Skipped = 0;

    bool operator==(const StackProgress&) const = default;
    // "Calibrating and aligning", "Rejecting outliers", or the same with " (GPU)".
    std::string PhaseText() const;
    // "StackProgress { Phase = Rejecting outliers, Done = 3, Total = 10, Skipped = 0 }"
    std::string ToString() const;
};

} // namespace halvorn
