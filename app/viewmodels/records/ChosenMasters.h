#pragma once

#include "workflow/ColourStackPlan.h"

#include <optional>
#include <string>

namespace halvorn::app {

// One master the user fixed for a whole stack: a file, or no path for "no master of this kind".
struct ChosenMaster {
    std::optional<std::string> Path{};

    bool operator==(const ChosenMaster&) const = default;
};

// The masters the user fixed for one stack, kind by kind; an absent kind is left to the stacker (each night's own,
// else the library's best match).
struct ChosenMasters {
    std::optional<ChosenMaster> Dark{};
    std::optional<ChosenMaster> Flat{};
    std::optional<ChosenMaster> Bias{};
    std::optional<ChosenMaster> DarkFlat{};

    bool operator==(const ChosenMasters&) const = default;
};

// The plan with the user's fixed masters in place of its own ("None": no master of that kind).
ColourStackPlan WithMasters(ColourStackPlan plan, const std::optional<ChosenMasters>& masters);

} // namespace halvorn::app
