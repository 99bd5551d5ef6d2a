#pragma once

#include "Commands.h"

#include "grading/RuleSettings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

// The grading choices of the commands that grade frames: "--profile NAME" (a built-in screening profile) and
// "--reject-for KIND", which may be given several times.
class GradingOptions {
public:
    explicit GradingOptions(std::string_view command) : m_command(command) {}

    // Takes the option at args[i] and its value, moving i past it; false when args[i] is not a grading option.
    // Throws "hvtool COMMAND: OPTION needs a value" when the value is missing.
    bool Take(Arguments args, std::size_t& i);

    // The frame verdict's thresholds: the profile's (default ones without a profile), rejecting the kinds named
    // (every kind when none is). Throws for an unknown profile or kind.
    RuleSettings Settings() const;

private:
    std::string_view m_command;
    std::optional<std::string> m_profile;
    std::vector<std::string> m_rejectFor;
};

} // namespace halvorn::hvtool
