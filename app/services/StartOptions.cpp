/*
 * Turns the argument list into start switches by searching it for each option, so the order of the
 * plain switches does not matter and unknown arguments are passed over.
 */
#include "services/StartOptions.h"

#include <algorithm>

namespace halvorn::app {

StartOptions StartOptions::From(const std::vector<std::string>& arguments, bool savedNightVision,
                                const char* variable) {
    const auto given = [&](std::string_view option) {
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    std::optional<std::string> probe;
    const auto probeOption = std::find(arguments.begin(), arguments.end(), UiProbeOption);
    // The second test keeps the end of the list from being read when the option comes last.
    if (probeOption != arguments.end() && probeOption + 1 != arguments.end()) {
        probe = *(probeOption + 1);
    }
    return {.NightVision = given(NightOption) || savedNightVision,
            .SoftwareRendering =
                given(SoftwareRenderingOption) || (variable != nullptr && std::string_view(variable) == "1"),
            .QuitAfterFirstFrame = given(QuitAfterFirstFrameOption),
            .UiProbe = std::move(probe)};
}

} // namespace halvorn::app
