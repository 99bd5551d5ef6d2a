#pragma once

#include <filesystem>

namespace halvorn::app {

// Makes the desktop hand "orbisk://" sign-in links to the program: a hidden desktop entry for the link scheme,
// rewritten at each start of the running program when its content differs (the program may have moved), and the
// scheme's default in "mimeapps.list" when the user has none. Never removed.
class UriSchemeRegistrar {
public:
    // Writes what is missing or stale for the program at `executable`; nothing for an empty path. Never fails
    // towards the caller and retries nothing: a sign-in link then simply does not reach the program.
    static void EnsureRegistered(const std::filesystem::path& executable) noexcept;
};

} // namespace halvorn::app
