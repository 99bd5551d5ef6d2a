/*
 * Starts child programs with their stdout and stderr on pipes, collects both until they close and
 * then fetches the exit status. RunPython is a thin layer over RunProcess, and the shared data
 * functions look up test files under a folder set at build time.
 */
#include "support/Process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halvorn::testing {

namespace {

// Reads both pipes as data arrives. Draining one to its end first could hang: the child would
// block on the other once that pipe was full, and never close the first. Takes over both
// descriptors and closes each at its end.
void ReadBoth(int outFd, int errFd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            // Tests for any event and not just POLLIN, since a closed pipe may report only a
            // hang-up; the read then returns 0 and ends that stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished stream is no longer watched.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 1 and 2 lose the close-on-exec flag and stay open in the child, while the
    // original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends before reading, or the pipes would never report their
    // end.
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    // posix_spawnp returns the error number; ExitCode keeps its default of -1 here.
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.Errors = "could not start " + program;
        return result;
    }
    ReadBoth(outPipe[0], errPipe[0], result.Output, result.Errors);
    int status = 0;
    // Waits after the reading, because a child with a full pipe could not exit.
    waitpid(pid, &status, 0);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProcessResult RunPython(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"-c", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProcess(HALVORN_PYTHON, all);
}

std::string SharedDataFolder(const std::string& subfolder) {
    const std::filesystem::path folder = std::filesystem::path(HALVORN_SHARED_DATA) / subfolder;
    // The error_code form answers false for a missing folder instead of throwing.
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder.string() : std::string();
}

std::vector<std::filesystem::path> SharedDataFiles(const std::string& subfolder) {
    const std::string folder = SharedDataFolder(subfolder);
    std::vector<std::filesystem::path> files;
    if (!folder.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so sorting makes the list repeatable.
    std::ranges::sort(files);
    return files;
}

} // namespace halvorn::testing
