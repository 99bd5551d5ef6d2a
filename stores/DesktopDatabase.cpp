/*
 * Searches the folders of PATH for the tool and runs it on the applications folder as a child
 * process with its output discarded. Refresh waits for the child, so it blocks its caller for as
 * long as the tool runs. Nothing is reported back: a missing tool, a failed start and a non-zero
 * exit look the same to the caller.
 */
#include "stores/DesktopDatabase.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halvorn::app {

namespace {

constexpr std::string_view ToolName = "update-desktop-database";

// The tool's full path from PATH, or empty: the program is started without a shell, and only when it exists.
std::filesystem::path FindTool() {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to two folders; one that is set but empty finds nothing.
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::filesystem::path folder(rest.substr(0, colon));
        // Empty and relative parts are skipped, as their meaning would depend on the current
        // folder.
        if (folder.is_absolute()) {
            const auto candidate = folder / ToolName;
            if (access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        // Of "/a:/b" the first round leaves "/b", the second an empty view, which ends the loop.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return {};
}

} // namespace

void DesktopDatabase::Refresh(const std::filesystem::path& applicationsFolder) {
    const auto tool = FindTool();
    if (tool.empty()) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its output is of no use to the user of this program.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv wants writable char pointers, so the arguments are strings that live past the spawn.
    std::string quiet = "-q";
    std::string folder = applicationsFolder.string();
    std::string program = tool.string();
    char* argv[] = {program.data(), quiet.data(), folder.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return;
    }
    int status = 0;
    // Collects the child so that it does not remain a zombie; a wait interrupted by a signal is
    // started again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace halvorn::app
