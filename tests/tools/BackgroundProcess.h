#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace halvorn::testing {

// A program the test runs beside itself (no shell): its stdin stays open until the test is done with it, its
// stdout is read line by line, its stderr is collected. The destructor closes stdin, waits a little and kills
// what is left, so that nothing outlives the test.
class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // The next line of its stdout without the line feed; none at its end or when nothing came within the time.
    std::optional<std::string> ReadLine(std::chrono::milliseconds within);
    void Signal(int signal) const;
    // Its exit status once it has ended within the time (-1 when a signal ended it); none while it still runs.
    std::optional<int> Wait(std::chrono::milliseconds within);
    // What it wrote on stderr (read once it has ended).
    std::string Errors() const;

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_errorsPath;
    std::string m_pending;
    std::optional<int> m_status;
};

} // namespace halvorn::testing
