#include "install/SolverDatabaseException.h"

#include "common/EchoedText.h"

namespace halvorn {

std::string ToString(SolverDatabaseFailure failure) {
    switch (failure) {
    case SolverDatabaseFailure::Fetch:
        return "Fetch";
    case SolverDatabaseFailure::Damaged:
        return "Damaged";
    case SolverDatabaseFailure::BadSize:
        return "BadSize";
    case SolverDatabaseFailure::DiskFull:
        return "DiskFull";
    }
    return "Unknown";
}

std::string SolverDatabaseException::WithCause() const {
    // Room for a long address in a server's or libcurl's sentence, and still one line.
    constexpr std::size_t MostCauseCharacters = 600;
    if (!m_cause) {
        return what();
    }
    try {
        std::rethrow_exception(m_cause);
    } catch (const std::exception& cause) {
        return std::string(what()) + " " + EchoedText(cause.what(), MostCauseCharacters);
    }
}

} // namespace halvorn
