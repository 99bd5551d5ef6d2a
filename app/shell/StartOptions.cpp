/*
 * Derives two start settings from the arguments, a saved choice and an optional text variable.
 */
#include "shell/StartOptions.h"

#include <algorithm>

namespace halvorn::app {

StartOptions StartOptions::From(const std::vector<std::string>& arguments, bool savedNightVision,
                                const char* variable) {
    const auto given = [&](std::string_view option) {
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    // Either source can only switch a setting on; a null variable or "true" does not count.
    return {.NightVision = given(NightOption) || savedNightVision,
            .SoftwareRendering = given(SoftwareRenderingOption) || (variable != nullptr && std::string_view(variable) == "1")};
}

} // namespace halvorn::app
