#pragma once

#include "registration/RegistrationResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// The outcome of one input frame of a stack, in input order.
struct StackFrameInfo {
    std::string Path{};
    bool Used = false;                                // registered and no reason recorded
    std::optional<std::string> Reason{};              // why the frame is not in the stack; none when used
    bool NotAligned = false;                          // the reason: too few of its stars matched the reference's
    std::optional<RegistrationResult> Registration{}; // onto the reference; the reference has the identity
    double Sky = 0;                                   // sky level of the frame's luminance, frame units
    double Noise = 0;                                 // background noise, frame units
    double Weight = 1;                                // integration weight
    double Scale = 1;                                 // photometric scale applied (reference flux / frame flux)
    std::int64_t RejectedPixels = 0;                  // rejected by the second pass
    std::vector<double> PlaneSky{};                   // per plane before normalisation; empty until measured

    // The record of a frame that was never started: only its path, unused.
    static StackFrameInfo NeverStarted(std::string path);

    // Numbers equal when both are NaN.
    bool operator==(const StackFrameInfo& other) const;
    std::string ToString() const;
};

} // namespace halvorn
