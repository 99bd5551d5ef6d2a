#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// The switches a start decides from its command line before any window exists. Options are whole arguments,
// compared exactly: "--Night" is neither an option nor a file.
struct StartOptions {
    static constexpr std::string_view NightOption = "--night";
    static constexpr std::string_view SoftwareRenderingOption = "--software-rendering";
    static constexpr std::string_view SoftwareRenderingVariable = "ORBISK_SOFTWARE_RENDERING";
    static constexpr std::string_view QuitAfterFirstFrameOption = "--quit-after-first-frame";
    static constexpr std::string_view UiProbeOption = "--ui-probe";

    bool NightVision = false;             // red-only interface for the whole run
    bool SoftwareRendering = false;       // draw without the graphics card
    bool QuitAfterFirstFrame = false;     // print the milliseconds to the window's first frame, the longest stall
                                          // after it, then end
    std::optional<std::string> UiProbe{}; // the file the window's diagnostic probe answers in ("--ui-probe FILE")

    // Night vision from "--night", else the saved setting; software rendering from "--software-rendering" or the
    // variable holding exactly "1" (`variable` is its value, or null when it is not set); the diagnostic switches
    // from their options ("--ui-probe" takes the argument after it; without one it is ignored).
    static StartOptions From(const std::vector<std::string>& arguments, bool savedNightVision, const char* variable);
};

} // namespace halvorn::app
