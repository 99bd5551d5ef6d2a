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
// lower-level error it was translated from (for the log, never shown alone).
class SolverDatabaseException : public std::runtime_error {
public:
    SolverDatabaseException(SolverDatabaseFailure failure, const std::string& message,
                            std::exception_ptr cause = nullptr)
        : std::runtime_error(message), m_failure(failure), m_cause(std::move(cause)) {}

    SolverDatabaseFailure Failure() const { return m_failure; }
    const std::exception_ptr& Cause() const { return m_cause; }

private:
    SolverDatabaseFailure m_failure;
    std::exception_ptr m_cause;
};

} // namespace halvorn
