#pragma once

#include "process/StatusReceivers.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::GraXpert {

// Follows GraXpert's output lines from both streams (two threads at once): its model download and its extraction
// become status texts, and its error lines (a log line with "ERROR" or a "Traceback", less its date, time, source
// and level columns) are kept, the last one replacing earlier ones. Warnings of its runtime that it logs as errors
// are not kept.
class OutputFollower {
public:
    explicit OutputFollower(StatusReceiver status) : m_status(std::move(status)) {}

    void operator()(std::string_view line);

    // The last error line seen; empty when none.
    std::string LastErrorLine() const;

    // The error text a line carries, or none when it is no error line.
    static std::optional<std::string> ErrorOf(std::string_view line);

private:
    StatusReceiver m_status;
    mutable std::mutex m_mutex;
    std::string m_lastError;
};

} // namespace halvorn::GraXpert
