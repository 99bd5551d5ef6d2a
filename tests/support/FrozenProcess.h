#pragma once

#include "support/Eventually.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/types.h>

namespace halvorn::testing {

// Holds a process still (SIGSTOP) for as long as this lives and lets it go on (SIGCONT) after, so that what the test
// reads of it meanwhile (its output so far, the files it holds open) still holds when the test acts on it: a signal
// sent while it is held lands at that very point, however loaded the machine. Signals other than SIGKILL wait until
// it goes on.
class FrozenProcess {
public:
    explicit FrozenProcess(pid_t pid) : m_pid(pid) {
        ::kill(pid, SIGSTOP);
        // Every thread stops on its own time; a process that had already ended cannot be held.
        m_running = Eventually([&] { return Still(); }) && !Ended();
    }
    ~FrozenProcess() { ::kill(m_pid, SIGCONT); }
    FrozenProcess(const FrozenProcess&) = delete;
    FrozenProcess& operator=(const FrozenProcess&) = delete;

    // Whether it is held before its end: false when it had ended (or was never there).
    bool Running() const { return m_running; }

    // Whether the process has ended (or was never there), reaped or not.
    static bool Ended(pid_t pid) {
        const char state = State("/proc/" + std::to_string(pid) + "/stat");
        return state == 0 || state == 'Z' || state == 'X';
    }

private:
    // The state letter of one thread's stat line ("R", "S", "T", "Z" ...); 0 when it is gone.
    static char State(const std::filesystem::path& stat) {
        std::ifstream in(stat);
        std::string text;
        if (!std::getline(in, text)) {
            return 0;
        }
        const std::size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
    }
    bool Ended() const { return Ended(m_pid); }
    // Whether no thread of it runs any more: each is stopped, or the process has ended.
    bool Still() const {
        if (Ended()) {
            return true;
        }
        std::error_code error;
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", error)) {
            const char state = State(task.path() / "stat");
            if (state != 0 && state != 'T' && state != 't' && state != 'Z' && state != 'X') {
                return false;
            }
        }
        return true;
    }

    pid_t m_pid;
    bool m_running = false;
};

// Sends `signal` to the process once `underWay` answers true while the process is held still, so that the signal
// lands while what it answered on (a line of progress, the bytes read so far) still holds. `underWay` is a state that
// stays once reached: it is looked at with the process running and again while held only to act (held at every look,
// a busy process on a loaded machine hardly moves on). "" when the signal landed; else what came instead: the process
// ended first, or it never got under way within the time (it is sent the signal all the same, so that a test waiting
// for its end goes on).
inline std::string SignalWhenUnderWay(pid_t pid, int signal, const std::function<bool()>& underWay,
                                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    bool ended = false;
    const bool signalled = Eventually(
        [&] {
            if (!underWay()) {
                ended = FrozenProcess::Ended(pid);
                return ended;
            }
            const FrozenProcess held(pid);
            if (!held.Running()) {
                ended = true;
                return true;
            }
            ::kill(pid, signal);
            return true;
        },
        limit);
    if (ended) {
        return "it ended before the signal could land";
    }
    if (!signalled) {
        ::kill(pid, signal);
        return "it never got under way";
    }
    return "";
}

} // namespace halvorn::testing
