#pragma once

#include "workflow/ScanRecords.h"

#include <string>

namespace halvorn::app {

// The scan database refused to store what it was given: a full disk, a folder or file it may not write, a damaged
// file, another program holding it locked. what() is the sentence the program shows in its status line, the cause
// worded as SQLite or the operating system gives it: "The scan database cannot be written: database or disk is full".
// It is the engine's ScanStoreError, so that a folder scan goes on without the database.
class ScanDatabaseError : public ScanStoreError {
public:
    explicit ScanDatabaseError(const std::string& reason)
        : ScanStoreError("The scan database cannot be written: " + reason) {}
};

} // namespace halvorn::app
