#include "install/SolverDatabaseException.h"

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

} // namespace halvorn
