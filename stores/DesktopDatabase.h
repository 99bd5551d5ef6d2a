#pragma once

#include <filesystem>

namespace halvorn::app {

// The desktop's cache of which entries open which mime types. Refreshing it is a courtesy to desktops that read
// the cache instead of the entries: it is skipped when update-desktop-database is not installed, and its failures
// change nothing for the caller.
class DesktopDatabase {
public:
    static void Refresh(const std::filesystem::path& applicationsFolder);
};

} // namespace halvorn::app
