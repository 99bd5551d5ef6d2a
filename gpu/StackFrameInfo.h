#pragma once

#include "RegistrationResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// The outcome of one input frame of a GPU stack: used or why not, its registration, sky, noise, weight,
// brightness scale and the pixels stage 5 rejected.
struct StackFrameInfo {
    std::string Path{};
    bool Used = false;
    std::optional<std::string> Reason{};
    std::optional<RegistrationResult> Registration{};
    double Sky = 0;
    double Noise = 0;
    double Weight = 0;
    double Scale = 1;
    std::int64_t RejectedPixels = 0;
    std::optional<std::vector<double>> PlaneSky{};

    bool operator==(const StackFrameInfo&) const = default;
};

} // namespace tarnwick
