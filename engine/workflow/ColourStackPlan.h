#pragma once

#include "measure/FrameResult.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// The one stack a colour picture still needs for a role: the frames in path order with the registration reference,
// the masters of the whole stack, the stack key it is stored under and the file it is written to.
struct ColourStackPlan {
    char Role = 0;
    std::string Filter{};   // the session's filter (its label when it has none), as texts name the stack
    int NightCount = 1;     // nights the session joins
    int FrameSet = 0;       // 0 good frames, 1 good and rejected
    std::string Key{};      // the stack store's key
    std::string Destination{};
    std::vector<FrameResult> Frames{};
    int Reference = 0; // index in Frames
    std::optional<std::string> Dark{};
    std::optional<std::string> Bias{};
    std::optional<std::string> Flat{};
    std::optional<std::string> DarkFlat{};
    std::optional<double> Exposure{}; // of the lights, seconds

    bool operator==(const ColourStackPlan&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
