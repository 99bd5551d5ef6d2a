#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace halvorn::testing {

// Writes an executable shell script standing in for an outside program and returns its path.
inline std::filesystem::path WriteFakeProgram(const std::filesystem::path& path, const std::string& body) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

} // namespace halvorn::testing
