#pragma once

#include "stores/ScanDatabaseError.h"
#include "stores/SqliteConnection.h"

#include <stdexcept>

namespace halvorn::app {

// Runs an operation that writes to the scan database, turning SQLite's refusal into ScanDatabaseError, the
// sentence the program shows.
template <typename Operation> auto StoreWrite(Operation&& operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const SqliteError& error) {
        throw ScanDatabaseError(error.Reason());
    }
}

// Runs an operation that reads the scan database, turning SQLite's failure into the sentence the program shows:
// "The scan database cannot be read: <cause>".
template <typename Operation> auto StoreRead(Operation&& operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const SqliteError& error) {
        throw std::runtime_error("The scan database cannot be read: " + error.Reason());
    }
}

} // namespace halvorn::app
