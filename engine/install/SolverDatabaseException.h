#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace halvorn {

// What kind of fault stopped a star database install; the numbers are those the program records.
enum class SolverDatabaseFailure {
    Fetch = 0,    // the listing or the download could not be fetched, or the listing could not be read
    Damaged = 1,  // the listing, the download or the unpacked file is incomplete, damaged or of the wrong size
    BadSize = 2,  // a size outside the installation limits
    DiskFull = 3, // the disk is full
};

std::string ToString(SolverDatabaseFailure failure);

// A failed star database install. what() is the sentence the user reads; the cause, when there is one, is the
// lower-level error it was translated from (for the log and WithCause, never shown alone).
class SolverDatabaseException : public std::runtime_error {
public:
    SolverDatabaseException(SolverDatabaseFailure failure, const std::string& message,
                            std::exception_ptr cause = nullptr)
        : std::runtime_error(message), m_failure(failure), m_cause(std::move(cause)) {}

    SolverDatabaseFailure Failure() const { return m_failure; }
    const std::exception_ptr& Cause() const { return m_cause; }
    // The message followed by the cause's own (an HTTP status, a TLS failure, why the listing was refused),
    // cleaned for a terminal or a status line; the message alone when there is no cause.
    std::string WithCause() const;

private:
    SolverDatabaseFailure m_failure;
    std::exception_ptr m_cause;
};

} // namespace halvorn
