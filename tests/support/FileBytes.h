#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace halvorn::testing {

// The first bytes of a file (fewer when it is shorter; none when it cannot be read): what was written there,
// whatever its name says.
inline std::string FirstBytes(const std::filesystem::path& path, std::size_t count) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(count, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

} // namespace halvorn::testing
