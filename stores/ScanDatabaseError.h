#pragma once

#include <stdexcept>
#include <string>

namespace halvorn::app {

// The scan database refused to store what it was given: a full disk, a folder or file it may not write, a damaged
// file, another program holding it locked. what() is the sentence the program shows in its status line, the cause
// worded as SQLite or the operating system gives it: "The scan database cannot be written: database or disk is full".
class ScanDatabaseError : public std::runtime_error {
public:
    explicit ScanDatabaseError(const std::string& reason)
        : std::runtime_error("The scan database cannot be written: " + reason) {}
};

} // namespace halvorn::app
