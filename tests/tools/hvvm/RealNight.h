#pragma once

#include "support/Process.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace halvorn::testing {

// The first `count` frames of the shared M 94 night in name order (every frame when no count is given), copied
// into the folder without their ".fz" so that they carry a frame extension; false when the data is absent.
inline bool CopyM94Frames(const std::filesystem::path& folder,
                          std::size_t count = std::numeric_limits<std::size_t>::max()) {
    std::vector<std::filesystem::path> frames = SharedDataFiles("osc-m94");
    if (frames.empty()) {
        return false;
    }
    frames.resize(std::min(count, frames.size()));
    for (const auto& frame : frames) {
        std::filesystem::copy_file(frame, folder / frame.stem());
    }
    return true;
}

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace halvorn::testing
