#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {

struct ProcessResult {
    int ExitCode = -1;  // the program's exit status; -1 when it did not exit normally
    std::string Output; // what it wrote on stdout
    std::string Errors; // what it wrote on stderr
};

// Runs a program with arguments (no shell) and collects its output.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

// Runs a Python script text with Debian's python3 (which carries astropy and numpy); extra arguments follow it.
ProcessResult RunPython(const std::string& script, const std::vector<std::string>& arguments = {});

// The folder of real frames shared with the project, or an empty path when it is absent.
std::string SharedDataFolder(const std::string& subfolder);
// The files of that folder in name order; none when it is absent.
std::vector<std::filesystem::path> SharedDataFiles(const std::string& subfolder);

} // namespace halvorn::testing
