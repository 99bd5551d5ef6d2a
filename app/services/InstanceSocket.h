#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace halvorn::app {

// Where the running program listens for later starts, and how a later start reaches it. The socket lives in a
// folder only the user can enter: "Halvorn" in $XDG_RUNTIME_DIR, else "Halvorn-<user id>" in the temporary folder
// when that name is free or the user's own folder closed to everyone else (mode 0700), else "Halvorn/instance" in
// the user's cache folder; made with mode 0700 and used only when it is a real folder owned by the user with no
// access for anyone else.
// The socket's name is derived from the lock file's path, so two data folders never share one socket.
class InstanceSocket {
public:
    static constexpr std::chrono::milliseconds ConnectTimeout{1500};

    // The socket of the program whose lock file is `lockPath`.
    static std::filesystem::path PathFor(const std::filesystem::path& lockPath);

    // The folder of the sockets (not created here).
    static std::filesystem::path Folder();

    // Creates the folder when missing (mode 0700) and checks that it is the user's own and closed to others.
    // Throws a finished sentence when it is not.
    static void PrepareFolder(const std::filesystem::path& folder);

    // The folder exists as a real folder, owned by this user, with no access for group or others.
    static bool IsPrivateFolder(const std::filesystem::path& folder);

    // The user id of the process at the other end of a connected local socket, or none when it cannot be told.
    static std::optional<uid_t> PeerUser(int socket);

    // Sends the message to the running program: connects (waiting at most ConnectTimeout), checks that the
    // listener is this user's, writes and closes. Every failure is silent: there is nobody to tell.
    static void Send(const std::filesystem::path& socket, const std::vector<std::string>& items) noexcept;
};

} // namespace halvorn::app
