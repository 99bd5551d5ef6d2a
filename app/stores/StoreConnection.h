#pragma once

#include "stores/ScanDatabaseError.h"
#include "stores/SqliteConnection.h"

#include <filesystem>
#include <stdexcept>

namespace halvorn::app {

// A connection to the scan database for one operation of the stores kept beside the frames (stacks, masters,
// masters per night, filter types). Each waits up to 5 s for a write lock that another connection holds: the scan's
// writer commits up to 500 rows at a time, and a store write made meanwhile must wait its turn, not fail.
class StoreConnection : public SqliteConnection {
public:
    static constexpr int BusyTimeoutMs = 5000;

    // Opens (creating when missing) the database file. Throws SqliteError.
    explicit StoreConnection(const std::filesystem::path& database);
};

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
