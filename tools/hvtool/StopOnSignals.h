#pragma once

#include <atomic>
#include <csignal>
#include <stop_token>
#include <thread>

namespace halvorn::hvtool {

// What a shell reports for a program ended by SIGINT; a command a stop ended returns it too.
inline constexpr int CancelledExitCode = 130;

// Turns SIGINT and SIGTERM into a stop request for as long as it lives: the signals are blocked in every thread
// and taken by a watcher thread, so that the work under way cleans up after itself and ends normally.
class StopOnSignals {
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    std::stop_token Token() const { return m_source.get_token(); }

private:
    void Watch();

    sigset_t m_signals{};
    sigset_t m_previous{};
    std::stop_source m_source;
    std::atomic<bool> m_done = false;
    std::thread m_watcher;
};

// Prints a long run's progress on stderr, one line per whole percent reached. Calls may come from several threads.
class ProgressLines {
public:
    void operator()(double fraction);

private:
    std::atomic<int> m_lastPercent = -1;
};

} // namespace halvorn::hvtool
