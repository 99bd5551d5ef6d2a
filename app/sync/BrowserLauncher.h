#pragma once

#include <string>

namespace halvorn::app {

// Opens an address in the user's default browser: "xdg-open" found on PATH, started detached with the address as
// its one argument (no shell reads it). A missing or failing opener is ignored: the address is also shown to the
// user to open by hand.
void OpenInBrowser(const std::string& address);

} // namespace halvorn::app
