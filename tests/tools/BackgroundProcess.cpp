/*
 * Starts a program that keeps running beside the test, with pipes on its standard input and output
 * and a temporary file for its errors. Output is gathered in a buffer and handed out line by line,
 * while the exit status is fetched once and then kept for later calls. The destructor ends the
 * program if it still runs and removes the file.
 */
#include "BackgroundProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace halvorn::testing {

namespace {

// The end of the program may be noticed up to this much late.
constexpr auto PollStep = std::chrono::milliseconds(20);

} // namespace

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int input[2];
    int output[2];
    // Close-on-exec keeps the test's own pipe ends out of the child. If the child inherited the
    // writing end of its input, it would never see that input end. The copies made by dup2 below
    // do not carry the flag.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // In the run's temporary folder, named as the tests' folders are, so that one left behind is seen.
    std::string errorsTemplate = (std::filesystem::temp_directory_path() / "halvorn-test-stderr-XXXXXX").string();
    // The X's are replaced in place, so the string holds the real path only after this call.
    const int errors = mkostemp(errorsTemplate.data(), O_CLOEXEC);
    if (errors < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    m_errorsPath = errorsTemplate;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // The list must end in a null pointer, and the strings behind it must live until the spawn
    // returns.
    argv.push_back(nullptr);
    // The error comes back as the return value and is looked at only after the descriptors have
    // been tidied up, so that a failed start leaks none of them.
    const int spawned = posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    // While the test held this end open too, reading would never reach the end of the output.
    close(output[1]);
    close(errors);
    m_input = input[1];
    m_output = output[0];
    if (spawned != 0) {
        close(m_input);
        close(m_output);
        throw std::runtime_error("could not start " + program);
    }
}

BackgroundProcess::~BackgroundProcess() {
    // Closing the input comes first, as it lets a program that reads to the end of its input
    // finish by itself. Only after five seconds is it killed, and the second wait then collects it
    // so that no zombie stays.
    close(m_input);
    if (!Wait(std::chrono::seconds(5))) {
        kill(m_pid, SIGKILL);
        Wait(std::chrono::seconds(5));
    }
    close(m_output);
    std::remove(m_errorsPath.c_str());
}

std::optional<std::string> BackgroundProcess::ReadLine(std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (true) {
        // The buffer is searched before the clock is read, so a line that has already arrived is
        // returned even with no time left. From "a\nb" the caller gets "a", and "b" waits for its
        // line break.
        const std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd wait{m_output, POLLIN, 0};
        // Each round waits only for the time still left, so output that trickles in without a line
        // break cannot stretch the limit.
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t read = ::read(m_output, buffer, sizeof buffer);
        // When the output ends, an unfinished last line stays in the buffer and is not returned.
        if (read <= 0) {
            return std::nullopt;
        }
        m_pending.append(buffer, static_cast<std::size_t>(read));
    }
}

void BackgroundProcess::Signal(int signal) const {
    kill(m_pid, signal);
}

std::optional<int> BackgroundProcess::Wait(std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    // The status can be collected from the system only once, so a kept one is returned without
    // asking again.
    while (!m_status) {
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            // A program ended by a signal has no exit code and is given as -1.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        // The time is checked after the query, so a limit of 0 still asks once. The result stays
        // empty if the program is still running.
        if (ended < 0 || std::chrono::steady_clock::now() >= until) {
            break;
        }
        std::this_thread::sleep_for(PollStep);
    }
    return m_status;
}

std::string BackgroundProcess::Errors() const {
    // The file is read afresh on each call, so during the run it gives what has been written so
    // far.
    std::ifstream in(m_errorsPath);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace halvorn::testing
