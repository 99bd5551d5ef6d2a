#pragma once

#include "support/Process.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {

// Copies the first `count` frames of the real M 94 night into `night` under a frame extension (the compressed
// files' ".fz" dropped); false when the shared data is absent.
inline bool CopyRealNight(const std::filesystem::path& night, int count) {
    const std::string data = SharedDataFolder("osc-m94");
    if (data.empty()) {
        return false;
    }
    std::vector<std::filesystem::path> frames;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        frames.push_back(entry.path());
    }
    std::ranges::sort(frames);
    for (int i = 0; i < count && i < static_cast<int>(frames.size()); ++i) {
        const std::filesystem::path& frame = frames[static_cast<std::size_t>(i)];
        std::filesystem::copy_file(frame, night / frame.stem());
    }
    return true;
}

} // namespace halvorn::testing
