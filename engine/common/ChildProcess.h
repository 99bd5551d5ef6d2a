#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace halvorn {

// How a child process ended.
struct ChildExit {
    int ExitCode = 0;   // its exit status; -1 when a signal ended it
    int Signal = 0;     // the signal that ended it; 0 when it exited
    std::string Errors; // what it wrote on standard error, at most the first 64 KiB

    bool operator==(const ChildExit&) const = default;

    // How a program that did not end well ended, as a sentence naming it: "GraXpert stopped with code 3." or
    // "GraXpert was stopped by signal 11 (Segmentation fault).".
    std::string Describe(std::string_view name) const;
};

// Everything a program wrote on standard output (at most 16 MiB, whole lines) and how it ended.
struct ChildOutput {
    std::string Output;
    ChildExit Exit;
};

// The engine's runner of outside programs that talk in lines. The program is started by SpawnProgram: directly (no
// shell, each argument one word) in a process group of its own, with standard input on /dev/null, standard output and
// standard error on pipes, every signal at its default and unblocked, and no descriptor but 0-2 inherited. It dies
// with this program (SIGKILL when the thread that made this object ends, so that thread must be the one that calls
// Finish), and it and whatever it starts carry the run's mark (RunMarks). Both pipes are drained at once by two
// threads, split into lines (a trailing carriage return dropped; a line is cut at 1 MiB, its rest dropped). Once the
// program has exited, streams that something else still holds open are read for a short grace only. A stop
// request (or an overrun of the time limit) sends SIGTERM to the whole group and SIGKILL half a second later. However
// the run ends, what is left of it (its group, and every process carrying its mark, such as a child that started a
// session of its own) is killed, and the program is always waited for, so that neither it nor a zombie outlives
// this object.
class ChildProcess {
public:
    // Receives each line of one stream; called from that stream's reading thread.
    using LineReceiver = std::function<void(std::string_view line)>;

    struct Options {
        // With a working folder the program starts in it (a program that writes beside its files then writes into
        // the caller's private folder).
        std::filesystem::path WorkingFolder;
        // The program's name in messages; empty: its file name.
        std::string Name;
        // The run's mark; empty: a fresh one. A run in a scratch folder takes the folder's name, so that the next
        // start can end what a killed run left before it removes the folder.
        std::string RunMark;
    };

    // Starts the program (a path; PATH is not searched). Fails with std::system_error carrying the system's reason
    // when the system refuses to start it (no such file, not executable).
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 Options options = {});
    // A program still running is killed with its group and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The process's id, which is also its group's.
    pid_t Id() const { return m_pid; }
    const std::string& RunMark() const { return m_mark; }

    // Hands every line of both streams to their receivers (either may be empty) until both streams end, then waits
    // for the program to exit. Call it once. A stop request kills the group and throws Cancelled within about a
    // second; with a time limit, an overrun kills the group and throws ToolError "<name> did not finish within N
    // seconds: it was stopped." (minutes for whole minutes). An exception thrown by a receiver (or a failed read) stops the program as a stop does
    // and is rethrown here once the program has been waited for.
    ChildExit Finish(std::stop_token stop, const LineReceiver& onOutput, const LineReceiver& onError,
                     std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

    // Runs a program to its end and keeps its standard output.
    static ChildOutput RunToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                std::stop_token stop,
                                std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

private:
    // Kills the group (SIGTERM first, SIGKILL half a second later unless `at once`) and the marked processes, and
    // reaps the program.
    int KillAndReap(bool atOnce);
    // Kills what is left of the run once the program has exited (it is not reaped yet, so its group id is still
    // ours) and reaps it.
    int EndRun();

    pid_t m_pid = -1;
    int m_output = -1;
    int m_errors = -1;
    bool m_reaped = false;
    std::string m_name;
    std::string m_mark;
};

} // namespace halvorn
