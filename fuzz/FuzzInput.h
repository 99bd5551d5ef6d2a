#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace halvorn::fuzz {

// The readers take file paths: each input is written to one file per process (in /dev/shm when it exists, so
// that no disk is touched) with the given extension, which decides the reader. The file is removed when the run
// ends.
std::filesystem::path WriteInput(const uint8_t* data, size_t size, std::string_view extension);

} // namespace halvorn::fuzz
