#pragma once

#include <string>

namespace halvorn::app {

// Opens an address in the user's default browser: "xdg-open" found on PATH, started with the address as its one
// argument (no shell reads it). False when it cannot be started or ends at once with a failure (no browser on this
// desktop), so that the user is told straight away; an opener still running after a moment is taken as started.
bool OpenInBrowser(const std::string& address);

} // namespace halvorn::app
