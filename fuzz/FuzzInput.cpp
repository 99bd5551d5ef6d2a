#include "FuzzInput.h"

#include <fstream>
#include <string>
#include <unistd.h>

namespace halvorn::fuzz {

std::filesystem::path WriteInput(const uint8_t* data, size_t size, std::string_view extension) {
    const std::filesystem::path folder =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const auto path = folder / ("halvorn-fuzz-" + std::to_string(getpid()) + std::string(extension));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace halvorn::fuzz
