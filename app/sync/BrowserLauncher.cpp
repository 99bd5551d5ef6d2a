#include "sync/BrowserLauncher.h"

#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace halvorn::app {

namespace {

// How long the opener is watched for a failure before it is taken as started.
constexpr std::chrono::milliseconds OpenerVerdictTime{300};
constexpr std::chrono::milliseconds OpenerPoll{10};

} // namespace

bool OpenInBrowser(const std::string& address) {
    std::string program = "xdg-open";
    std::string argument = address;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        return false;
    }
    // An opener that finds no browser ends within a moment; one that started a browser ends or goes on running.
    const auto until = std::chrono::steady_clock::now() + OpenerVerdictTime;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (ended < 0) {
            return false;
        }
        std::this_thread::sleep_for(OpenerPoll);
    }
    // The opener may outlive the sign-in; it is reaped on a thread of its own so no zombie stays behind.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

} // namespace halvorn::app
